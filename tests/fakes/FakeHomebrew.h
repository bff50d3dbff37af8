#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Homebrew as the system setup sees it, a `brew` script in a folder of its
// own: "brew list" prints the formulae given to setInstalled(); "brew install
// F" logs F, waits while F is held (at most half a minute), then does what
// setBehaviour() said for F, by default succeeds. Hand folder() to the setup
// as its Homebrew folder.
class FakeHomebrew
{
public:
    enum class Behaviour {
        succeed,
        fail,   // an error line, exit status 1
        flood,  // 200,000 lines of output, then success
        prompt, // asks a question and waits for an answer on its input
        hang,   // never ends; its sleeping child's pid is in hangPidFile()
    };

    FakeHomebrew()
    {
        QDir().mkpath(folder());
        QFile script(file(QStringLiteral("brew")));
        if (script.open(QIODevice::WriteOnly | QIODevice::Truncate))
            script.write(kScript);
        script.close();
        QFile::setPermissions(script.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    bool isValid() const { return m_dir.isValid() && QFile::exists(file(QStringLiteral("brew"))); }
    QString folder() const { return m_dir.filePath(QStringLiteral("bin")); }

    void setInstalled(const QStringList &formulae) const
    {
        write(QStringLiteral("installed"), formulae.join(u'\n').toUtf8() + '\n');
    }
    void setBehaviour(const QString &formula, Behaviour behaviour) const
    {
        static const char *const names[] = {"succeed", "fail", "flood", "prompt", "hang"};
        write(QStringLiteral("behaviour-") + formula, names[int(behaviour)]);
    }
    void hold(const QString &formula) const { write(QStringLiteral("hold-") + formula, {}); }
    void release(const QString &formula) const { QFile::remove(file(QStringLiteral("hold-") + formula)); }

    // The formulae "brew install" was asked for, in order.
    QStringList installs() const
    {
        QFile log(file(QStringLiteral("installs")));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    QString hangPidFile() const { return file(QStringLiteral("hang.pid")); }

    // Back to nothing installed, every formula succeeding, nothing held.
    void reset() const
    {
        for (const QString &name : QDir(folder()).entryList(QDir::Files)) {
            if (name != QLatin1String("brew"))
                QFile::remove(file(name));
        }
    }

private:
    static constexpr char kScript[] = R"(#!/bin/sh
dir=$(dirname "$0")
case "$1" in
list)
    [ -f "$dir/installed" ] && cat "$dir/installed"
    exit 0 ;;
install)
    echo "$2" >> "$dir/installs"
    n=0
    while [ -f "$dir/hold-$2" ] && [ $n -lt 600 ]; do sleep 0.05; n=$((n+1)); done
    behaviour=$(cat "$dir/behaviour-$2" 2>/dev/null)
    case "$behaviour" in
    fail) echo "Error: $2: no bottle available"; exit 1 ;;
    flood) yes "==> Pouring $2 bottle, a long line of installer output" | head -n 200000; exit 0 ;;
    prompt) printf 'Replace the existing link? [y/N] '; read answer || exit 1; exit 0 ;;
    hang) sleep 600 & echo $! > "$dir/hang.pid"; wait; exit 0 ;;
    esac
    echo "installed $2"
    exit 0 ;;
esac
exit 1
)";

    QString file(const QString &name) const { return folder() + u'/' + name; }
    void write(const QString &name, const QByteArray &content) const
    {
        QFile out(file(name));
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(content);
    }

    QTemporaryDir m_dir;
};
