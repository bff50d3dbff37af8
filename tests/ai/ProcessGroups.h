#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QRandomGenerator>
#include <QString>

#include <optional>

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

// One process, told apart from a later one given the same pid by its start
// time (clock ticks after boot).
struct ProcessIdentity {
    int pid = 0;
    qulonglong start = 0;
    bool operator==(const ProcessIdentity &) const = default;
};

// The process's fields after the command name ("state parent group …"), or
// nothing when there is no such process. A zombie still has them.
inline std::optional<QList<QByteArray>> processFields(int pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).trimmed().split(' ');
    if (fields.size() < 20)
        return std::nullopt;
    return fields;
}

inline std::optional<ProcessIdentity> processIdentity(int pid)
{
    const auto fields = processFields(pid);
    if (!fields)
        return std::nullopt;
    return ProcessIdentity{pid, fields->at(19).toULongLong()};
}

// The process still exists, living or as a zombie nobody reaped.
inline bool stillExists(const ProcessIdentity &process)
{
    const auto now = processIdentity(process.pid);
    return now && *now == process;
}

// Living processes with this argument on their command line (a zombie has
// none). Tests find their own processes by a unique argument, never by name.
inline QList<ProcessIdentity> processesWithArgument(const QByteArray &argument)
{
    QList<ProcessIdentity> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const int pid = entry.toInt(&isPid);
        if (!isPid)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly) || !cmdline.readAll().split('\0').contains(argument))
            continue;
        if (const auto identity = processIdentity(pid))
            found.append(*identity);
    }
    return found;
}

// A sleep length no other process uses, to find a test's sleeps by: 917
// seconds and a random fraction.
inline QString uniqueSleep()
{
    return QStringLiteral("917.%1").arg(QRandomGenerator::global()->bounded(10000000, 99999999));
}

// Ends a process a test left behind, if it is still the same one.
inline void killProcess(const ProcessIdentity &process)
{
    if (stillExists(process))
        ::kill(process.pid, SIGKILL);
}

// A script that starts sleeps that leave the script's process tree and
// group in each way a script can: `setsid -f`, a double-forked daemon in a
// session of its own, `nohup … &`, and one that ignores the terminate
// request; it then writes the keeper's pid (its shell's parent) to
// `keeperFile` and keeps running.
struct DetachingScript {
    QStringList sleeps{uniqueSleep(), uniqueSleep(), uniqueSleep(), uniqueSleep()};

    QString text(const QString &keeperFile) const
    {
        return QStringLiteral("setsid -f sleep %1 >/dev/null 2>&1\n"
                              "( setsid sleep %2 >/dev/null 2>&1 & )\n"
                              "nohup sleep %3 >/dev/null 2>&1 &\n"
                              "setsid -f zsh -c \"trap '' TERM; sleep %4\" >/dev/null 2>&1\n"
                              "echo $PPID > '%5'\n"
                              "sleep 40\n")
            .arg(sleeps.at(0), sleeps.at(1), sleeps.at(2), sleeps.at(3), keeperFile);
    }

    // Each sleep's process, once every one is running.
    QList<ProcessIdentity> running() const
    {
        QList<ProcessIdentity> all;
        for (const QString &sleep : sleeps) {
            const QList<ProcessIdentity> found = processesWithArgument(sleep.toUtf8());
            if (found.size() != 1)
                return {};
            all.append(found.first());
        }
        return all;
    }
};
