#pragma once

#include <QDir>
#include <QFile>
#include <QList>

#include <signal.h>

// Live (not zombie) processes whose process group is the given one, read
// from /proc.
inline QList<int> livingMembersOfGroup(int groupId)
{
    QList<int> members;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const int pid = entry.toInt(&isPid);
        if (!isPid)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // "pid (comm) state ppid pgrp ...": the command may hold spaces and
        // parentheses, so read from the last ')'.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 3 || fields.at(0) == "Z" || fields.at(0) == "X")
            continue;
        if (fields.at(2).toInt() == groupId)
            members.append(pid);
    }
    return members;
}

// Ends whatever a test left behind in a group.
inline void killGroup(int groupId)
{
    if (groupId > 1)
        ::killpg(groupId, SIGKILL);
}
