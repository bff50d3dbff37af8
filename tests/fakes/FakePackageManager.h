#pragma once

#include "Services/Rodaz/SystemSetupService.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <unistd.h>

// A system's package manager and its authorisation prompt as the system setup
// sees them: scripts in a folder of their own, to be handed to the setup as
// its only search folder.
//
// - The manager answers to the name given to setManager() ("apt-get" unless
//   told otherwise). Asked to install P (the last word of its command line),
//   it logs P, waits while P is held (at most half a minute), then does what
//   setBehaviour() said for P; by default it succeeds and puts the commands
//   given to provide() for P into the folder.
// - "pkexec" logs each authorisation and runs its command, or refuses as the
//   real one does when the user closes the prompt (126) or is not authorised
//   (127); without it (setPkexec(absent)) nothing can be installed.
// - setPresent() puts commands into the folder, as tools already installed.
// - optionsFor() makes setup options that look only in a folder, taken as the
//   system's own (owned by the user running the test).
class FakePackageManager
{
public:
    enum class Behaviour {
        succeed,
        fail,   // an error line, exit status 100
        flood,  // 200,000 lines of output, then success
        prompt, // asks a question and waits for an answer on its input
        hang,   // never ends; its sleeping child's pid is in hangPidFile()
        lie,    // says it installed the package but puts no command anywhere
    };
    enum class Pkexec { allow, dismissed, notAuthorised, absent };

    FakePackageManager()
    {
        QDir().mkpath(folder());
        reset();
    }

    bool isValid() const { return m_dir.isValid() && QFile::exists(file(m_manager)); }
    QString folder() const { return m_dir.filePath(QStringLiteral("bin")); }

    // Setup options that look for everything in `folder` alone: the tools,
    // the system's own programs (owned, like the folder, by whoever runs
    // the test) and Homebrew.
    static SystemSetupService::Options optionsFor(const QString &folder)
    {
        SystemSetupService::Options options;
        options.searchFolders = {folder};
        options.systemFolders = {folder};
        options.brewFolders = {folder};
        options.systemOwner = ::getuid();
        return options;
    }
    SystemSetupService::Options options() const { return optionsFor(folder()); }

    void setManager(const QString &command)
    {
        QFile::remove(file(m_manager));
        m_manager = command;
        writeScript(m_manager, kManagerScript);
    }
    void setPkexec(Pkexec pkexec) const
    {
        QFile::remove(file(QStringLiteral("pkexec")));
        if (pkexec == Pkexec::absent)
            return;
        static const char *const answers[] = {"allow", "126", "127"};
        writeScript(QStringLiteral("pkexec"), kPkexecScript);
        write(QStringLiteral("pkexec-answer"), answers[int(pkexec)]);
    }
    void provide(const QString &package, const QStringList &commands) const
    {
        write(QStringLiteral("provides-") + package, commands.join(u'\n').toUtf8() + '\n');
    }
    void setPresent(const QStringList &commands) const
    {
        for (const QString &command : commands)
            writeScript(command, "#!/bin/sh\nexit 0\n");
    }
    // Each of `manager`'s packages for the setup's tools puts the tools'
    // commands in place, as the real packages do.
    void provideSetupTools(SystemSetupService::Manager manager = SystemSetupService::Manager::apt) const
    {
        QHash<QString, QStringList> provides;
        for (const SystemSetupService::ToolPackage &tool : SystemSetupService::toolPackages()) {
            if (!tool.package(manager).isEmpty())
                provides[tool.package(manager)].append(tool.command);
        }
        for (auto it = provides.cbegin(); it != provides.cend(); ++it)
            provide(it.key(), it.value());
    }
    // Every one of the setup's tools installed but these.
    void setPresentExcept(const QStringList &missing) const
    {
        QStringList present;
        for (const SystemSetupService::ToolPackage &tool : SystemSetupService::toolPackages()) {
            if (!missing.contains(tool.command))
                present.append(tool.command);
        }
        setPresent(present);
    }
    void setBehaviour(const QString &package, Behaviour behaviour) const
    {
        static const char *const names[] = {"succeed", "fail", "flood", "prompt", "hang", "lie"};
        write(QStringLiteral("behaviour-") + package, names[int(behaviour)]);
    }
    void hold(const QString &package) const { write(QStringLiteral("hold-") + package, {}); }
    void release(const QString &package) const { QFile::remove(file(QStringLiteral("hold-") + package)); }

    // The packages the manager was asked to install, in order.
    QStringList installs() const { return lines(QStringLiteral("installs")); }
    // The manager's arguments for each install, in order.
    QStringList commands() const { return lines(QStringLiteral("commands")); }
    // How often pkexec was asked, whatever it answered.
    int authorisations() const { return int(lines(QStringLiteral("authorisations")).size()); }
    QString hangPidFile() const { return file(QStringLiteral("hang.pid")); }

    // Back to nothing installed and nothing provided, every package
    // succeeding, nothing held, pkexec allowing; the manager stays.
    void reset() const
    {
        for (const QString &name : QDir(folder()).entryList(QDir::Files)) {
            if (name != m_manager)
                QFile::remove(file(name));
        }
        writeScript(m_manager, kManagerScript);
        setPkexec(Pkexec::allow);
    }

private:
    static constexpr char kManagerScript[] = R"(#!/bin/sh
dir=$(dirname "$0")
p=
for a in "$@"; do p=$a; done
case " $* " in
*" install "*|*" -S "*) ;;
*) exit 1 ;;
esac
echo "$*" >> "$dir/commands"
echo "$p" >> "$dir/installs"
n=0
while [ -f "$dir/hold-$p" ] && [ $n -lt 600 ]; do sleep 0.05; n=$((n+1)); done
behaviour=$(cat "$dir/behaviour-$p" 2>/dev/null)
case "$behaviour" in
fail) echo "E: Unable to locate package $p"; exit 100 ;;
flood) yes "Unpacking $p, a long line of installer output" | head -n 200000 ;;
prompt) printf 'Do you want to continue? [Y/n] '; read answer || exit 1 ;;
hang) sleep 600 & echo $! > "$dir/hang.pid"; wait; exit 0 ;;
lie) echo "Setting up $p"; exit 0 ;;
esac
if [ -f "$dir/provides-$p" ]; then
    while read -r c; do
        [ -n "$c" ] && printf '#!/bin/sh\nexit 0\n' > "$dir/$c" && chmod 700 "$dir/$c"
    done < "$dir/provides-$p"
fi
echo "Setting up $p"
exit 0
)";

    static constexpr char kPkexecScript[] = R"(#!/bin/sh
dir=$(dirname "$0")
echo asked >> "$dir/authorisations"
answer=$(cat "$dir/pkexec-answer")
case "$answer" in
126) exit 126 ;;
127) echo "Error executing command as another user: Not authorized"; exit 127 ;;
esac
exec "$@"
)";

    QString file(const QString &name) const { return folder() + u'/' + name; }
    void write(const QString &name, const QByteArray &content) const
    {
        QFile out(file(name));
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(content);
    }
    void writeScript(const QString &name, const QByteArray &content) const
    {
        write(name, content);
        QFile::setPermissions(file(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QStringList lines(const QString &name) const
    {
        QFile log(file(name));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir m_dir;
    QString m_manager = QStringLiteral("apt-get");
};
