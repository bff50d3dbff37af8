/*
 * Drives SystemSetupService and SetupCommand against a FakePackageManager, so that what setup
 * would install can be counted without touching the machine's own packages. A test shapes the fake
 * first (which commands exist, how pkexec answers, how a package behaves), builds the service from
 * Options pointing at the fake's folders, and then waits for a signal while the event loop runs.
 * Afterwards it compares two records: what the service shows (phase, progress, rows, missing
 * packages) and what the fake saw (installs, authorisations, command lines). The later tests call
 * SetupCommand directly and read the cached application list back from the user settings.
 * Environment variables and those settings are shared by the whole process, so they are set or
 * cleared before the tests that depend on them.
 */
#include "FakePackageManager.h"
#include "LogCapture.h"
#include "Models/AppState.h"
#include "Services/AI/RodazPrompts.h"
#include "Services/Rodaz/SystemSetupService.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <unistd.h>
#include <memory>
#include <optional>

// QTest::addColumn and QFETCH carry values through QVariant, so the enums used as test columns are
// declared as metatypes.
Q_DECLARE_METATYPE(FakePackageManager::Pkexec)
Q_DECLARE_METATYPE(SystemSetupService::Manager)

using namespace std::chrono_literals;

namespace {

// Creates the missing parent folders first, since QFile does not, and replaces existing content. A
// file that cannot be opened gives an empty path.
QString writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(content);
    return path;
}

// Asks /proc instead of sending a signal, because a signal also reaches a zombie, which has ended
// but has not been reaped by its parent. Zombie (Z) and dead (X) count as not alive here, and so
// does a process without a /proc entry.
bool processAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The state letter follows the command name, which stands in parentheses and may itself hold
    // spaces or parentheses, so the last ')' is the anchor. In "1234 (sh) S 1" that is index 8,
    // and index 10 gives "S".
    const QByteArray state = line.mid(line.lastIndexOf(')') + 2, 1);
    return state != "Z" && state != "X";
}

// The extra text lands after the newline of the Exec line, so it must consist of whole lines with
// their own line ends, such as "NoDisplay=true\n".
QString applicationEntry(const QString &name, const QString &extra = QString())
{
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=true\n%2").arg(name, extra);
}

// The Debian package of each tool row setup may install, in row order.
QStringList aptPackages()
{
    QStringList packages;
    for (const SystemSetupService::ToolPackage &tool : SystemSetupService::toolPackages()) {
        // Rows that need a system service are left out, because setup reports them as optional and
        // does not install them.
        if (!tool.needsService)
            packages.append(tool.apt);
    }
    // Two tools may come from the same package, which then appears twice here; a caller that
    // compares with the service's list removes the duplicates itself.
    return packages;
}

// Looks the flag up by command name; a command that is not in the table counts as one that needs
// no service.
bool needsService(const QString &command)
{
    for (const SystemSetupService::ToolPackage &tool : SystemSetupService::toolPackages()) {
        if (tool.command == command)
            return tool.needsService;
    }
    return false;
}

// A program that only leaves a mark that it ran.
void plant(const QString &folder, const QString &name)
{
    QDir().mkpath(folder);
    const QString path = folder + u'/' + name;
    // The mark is a file called planted-ran in the same folder, with one line per run holding the
    // program's path and arguments. The test checks that this file does not exist.
    writeFile(path, QStringLiteral("#!/bin/sh\necho \"$0 $*\" >> '%1/planted-ran'\nexit 0\n").arg(folder).toUtf8());
    // Without the execute bit the program could not be started at all, and the test that it is not
    // run would pass for the wrong reason.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

// The slots ending in _data fill the table for the test of the same name, which QtTest then runs
// once per row. Rows share no fake: init builds a new one before each of them, so a test may
// change it freely.
class SystemSetupTest : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, because the XDG variables set in initTestCase keep
    // pointing into it.
    QTemporaryDir m_dir;
    // Replaced in init, which also drops the install and authorisation records of the row before.
    std::unique_ptr<FakePackageManager> m_system;
    // A folder that exists but holds no program, for a search that must find nothing.
    QString m_emptyFolder;

    // With false the service is sent to the empty folder, where it finds no package manager, no
    // pkexec and no tools either.
    SystemSetupService::Options options(bool withManager = true) const
    {
        return FakePackageManager::optionsFor(withManager ? m_system->folder() : m_emptyFolder);
    }

    static QStringList statuses(const SystemSetupService &service)
    {
        QStringList result;
        for (const SetupTool &tool : service.tools()->tools())
            result.append(SetupTool::statusName(tool.status));
        return result;
    }

    // A command without a row gives an empty string, which matches no expected status, so the
    // comparison fails and shows the mistake.
    static QString status(const SystemSetupService &service, const QString &command)
    {
        for (const SetupTool &tool : service.tools()->tools()) {
            if (tool.id == command)
                return SetupTool::statusName(tool.status);
        }
        return {};
    }

    // An empty result means either a row without a message or no such row; check the status as
    // well where the difference matters.
    static QString message(const SystemSetupService &service, const QString &command)
    {
        for (const SetupTool &tool : service.tools()->tools()) {
            if (tool.id == command)
                return tool.message;
        }
        return {};
    }

    // Starts a run and lets the event loop turn until setupFinished arrives, or returns false at
    // the time-out. The spy is connected before the start, and wait counts only signals that come
    // after it is called, so this relies on the service finishing from the event loop and not
    // inside runSetup itself.
    static bool finish(SystemSetupService &service, int timeoutMs = 20000)
    {
        QSignalSpy finished(&service, &SystemSetupService::setupFinished);
        service.runSetup();
        return finished.wait(timeoutMs);
    }

private Q_SLOTS:
    // Runs once, before the first test. The environment has to be in place before a service is
    // built, because the application scan and the commands depend on it.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_emptyFolder = m_dir.filePath(QStringLiteral("empty/bin"));
        QVERIFY(QDir().mkpath(m_emptyFolder));
        // The test's own folders only: no real package manager can answer,
        // and the tools of this machine are not seen.
        qputenv("PATH", "/usr/bin:/bin");

        // The applications the scan finds.
        const QString data = m_dir.filePath(QStringLiteral("data"));
        // Both variables are set, so the scan sees neither the user's nor the machine's
        // applications. The "system" folder is not created, which leaves the three entries written
        // below as all there is to find.
        qputenv("XDG_DATA_HOME", data.toUtf8());
        qputenv("XDG_DATA_DIRS", m_dir.filePath(QStringLiteral("system")).toUtf8());
        writeFile(data + QStringLiteral("/applications/gimp.desktop"), applicationEntry(QStringLiteral("GIMP")).toUtf8());
        writeFile(data + QStringLiteral("/applications/firefox.desktop"),
                  applicationEntry(QStringLiteral("Firefox")).toUtf8());
        // NoDisplay marks an entry that menus should hide. The expected lists hold only Firefox
        // and GIMP, so this one shows that the scan leaves hidden entries out.
        writeFile(data + QStringLiteral("/applications/helper.desktop"),
                  applicationEntry(QStringLiteral("Helper"), QStringLiteral("NoDisplay=true\n")).toUtf8());
    }

    // Runs before each test and each data row. The fake starts out with apt's packages for the
    // tools; a test for another manager has to provide them again.
    void init()
    {
        m_system = std::make_unique<FakePackageManager>();
        QVERIFY(m_system->isValid());
        m_system->provideSetupTools(SystemSetupService::Manager::apt);
        const auto settings = AppState::openUserSettings();
        // Removed so that a list or completion flag found after a run was written by that run and
        // is not left from an earlier one.
        settings->remove(QStringLiteral("cachedInstalledApps"));
        settings->remove(QStringLiteral("hasCompletedSystemSetup"));
    }

    void theToolsAreThoseOfTheLinuxPrompt()
    {
        // Each tool is a command the Linux prompt tells the model to use.
        const QString prompt = LLMPrompts::systemPrompt(LLMPrompts::PromptSystem::linuxDesktop);
        QStringList commands;
        for (const SystemSetupService::ToolPackage &tool : SystemSetupService::toolPackages()) {
            // The hyphen is treated as part of a word, which \b would not do: "gio" must not be
            // found inside "gio-helper", nor "open" inside "xdg-open". The start and end of the
            // prompt count as boundaries too, and escape keeps special characters in a command
            // literal.
            const QRegularExpression word(QStringLiteral("(^|[^\\w-])%1([^\\w-]|$)")
                                              .arg(QRegularExpression::escape(tool.command)));
            QVERIFY2(prompt.contains(word), qPrintable(tool.command));
            QVERIFY2(!tool.apt.isEmpty(), qPrintable(tool.command));
            // Rows are looked up by command, so a second row with the same command would be hidden
            // behind the first.
            QVERIFY2(!commands.contains(tool.command), qPrintable(tool.command));
            commands.append(tool.command);
        }
        // The loop above passes on an empty or shortened table, so these commands are required by
        // name as well.
        for (const char *named : {"zsh", "xdotool", "wmctrl", "pactl", "xdg-open", "gsettings", "bluetoothctl",
                                  "brightnessctl", "playerctl", "xrandr", "nmcli", "notify-send", "xclip",
                                  "gtk-launch", "import", "gio", "loginctl"})
            QVERIFY2(commands.contains(QString::fromUtf8(named)), named);
        // Nothing of another system.
        for (const char *foreign : {"brightness", "dockutil", "blueutil", "switchaudio-osx"})
            QVERIFY2(!commands.contains(QString::fromUtf8(foreign)), foreign);
    }

    void withoutAnInstallerTheRowsSayWhatIsMissing_data()
    {
        QTest::addColumn<bool>("withManager");
        QTest::newRow("no package manager") << false;
        QTest::newRow("a package manager but no pkexec") << true;
    }

    // With nothing able to install, a run still checks the tools, scans the applications and ends
    // in the done phase; it skips the installing phase and asks for no password. Both rows expect
    // the same result except for the manager's name, because a manager without pkexec cannot be
    // used either.
    void withoutAnInstallerTheRowsSayWhatIsMissing()
    {
        QFETCH(bool, withManager);
        m_system->setPkexec(FakePackageManager::Pkexec::absent);
        m_system->setPresent({QStringLiteral("xdg-open"), QStringLiteral("curl")});
        // Without a manager: a folder with just the two tools.
        QTemporaryDir bare;
        QVERIFY(bare.isValid());
        // The two tools are copied out of the fake's folder so that both rows find the same ones,
        // while the bare folder has no apt-get beside them.
        for (const QString &tool : {QStringLiteral("xdg-open"), QStringLiteral("curl")})
            QVERIFY(QFile::copy(m_system->folder() + u'/' + tool, bare.filePath(tool)));
        SystemSetupService::Options o = options();
        if (!withManager)
            o = FakePackageManager::optionsFor(bare.path());
        SystemSetupService service(o);
        QList<SystemSetupService::Phase> phases;
        QList<double> progress;
        QStringList toolNames;
        // The handlers note the value at the moment of each signal, so the lists show the order of
        // changes and not just the end state.
        connect(&service, &SystemSetupService::phaseChanged, this, [&] { phases.append(service.phase()); });
        connect(&service, &SystemSetupService::progressChanged, this, [&] { progress.append(service.progress()); });
        connect(&service, &SystemSetupService::currentToolNameChanged, this,
                [&] { toolNames.append(service.currentToolName()); });
        // Has to exist before the run starts, since the line about missing packages is counted
        // from it afterwards.
        LogCapture log;

        QVERIFY(finish(service));

        using P = SystemSetupService::Phase;
        QCOMPARE(phases, (QList<P>{P::checkingBrew, P::discoveringApps, P::done}));
        // The service starts at 0.0 already, so no change to that value is signalled in a first
        // run.
        QCOMPARE(progress, (QList<double>{0.5, 1.0}));
        // The name is cleared at the end; the empty string is the last change.
        QCOMPARE(toolNames, (QStringList{QStringLiteral("Scanning applications..."), QString()}));
        QVERIFY(!service.brewAvailable());
        // The manager is still named when only pkexec is missing, although brewAvailable is false.
        QCOMPARE(service.packageManager(), withManager ? QStringLiteral("apt-get") : QString());
        QCOMPARE(service.tools()->rowCount(), SystemSetupService::toolPackages().size());
        QCOMPARE(status(service, QStringLiteral("xdg-open")), QStringLiteral("skipped"));
        QCOMPARE(status(service, QStringLiteral("curl")), QStringLiteral("skipped"));
        QCOMPARE(status(service, QStringLiteral("xdotool")), QStringLiteral("failed"));
        // The message names the package to install, which can differ from the command: pactl comes
        // from pulseaudio-utils.
        QCOMPARE(message(service, QStringLiteral("pactl")), QStringLiteral("Not installed (pulseaudio-utils)"));
        QCOMPARE(message(service, QStringLiteral("zsh")), QStringLiteral("Not installed (zsh)"));
        // Tools that need a system service are named, not counted missing.
        QCOMPARE(status(service, QStringLiteral("bluetoothctl")), QStringLiteral("optional"));
        QCOMPARE(message(service, QStringLiteral("bluetoothctl")), QStringLiteral("Install bluez to use it"));
        QCOMPARE(message(service, QStringLiteral("nmcli")), QStringLiteral("Install network-manager to use it"));
        QStringList missing = aptPackages();
        // Keeps the first occurrence of each name, so the row order survives and the list can be
        // compared directly with the service's.
        missing.removeDuplicates();
        // Removing the packages by name is right only as long as xdg-open and curl are the only
        // tools that come from these two packages.
        missing.removeAll(QStringLiteral("xdg-utils"));
        missing.removeAll(QStringLiteral("curl"));
        QCOMPARE(service.missingPackages(), missing);
        // Missing and planned are separate lists: a package is planned only if something can
        // install it.
        QVERIFY(service.plannedPackages().isEmpty());
        // The log names what the rows show missing.
        QCOMPARE(log.count(QStringLiteral("missing packages: %1").arg(missing.join(u' '))), 1);
        const QStringList apps{QStringLiteral("Firefox"), QStringLiteral("GIMP")};
        QCOMPARE(service.discoveredApps(), apps);
        QCOMPARE(service.discoveredAppCount(), 2);
        QCOMPARE(SystemSetupService::cachedApps(), apps);
        // The flag means that a run reached its end, and it is set even though rows have failed.
        QCOMPARE(AppState::openUserSettings()->value(QStringLiteral("hasCompletedSystemSetup")).toBool(), true);
        QVERIFY(m_system->installs().isEmpty());
    }

    void installsWhatIsMissing_data()
    {
        QTest::addColumn<QStringList>("present");  // commands already there
        QTest::addColumn<QStringList>("failing");  // packages the manager cannot install
        QTest::addColumn<QStringList>("lying");    // packages "installed" without their commands

        QTest::newRow("everything missing") << QStringList() << QStringList() << QStringList();
        QStringList all;
        // Includes the tools that need a service, so in this row no tool is missing and none ends
        // up as optional.
        for (const SystemSetupService::ToolPackage &tool : SystemSetupService::toolPackages())
            all.append(tool.command);
        QTest::newRow("everything there") << all << QStringList() << QStringList();
        QTest::newRow("some there, one package fails, the run goes on")
            << QStringList{"xdotool", "curl", "gio"} << QStringList{"wmctrl", "libnotify-bin"} << QStringList();
        QTest::newRow("a package without its command")
            << QStringList{"xdotool"} << QStringList() << QStringList{"x11-xserver-utils"};
    }

    // Runs setup with a working manager and pkexec, then checks the fake's records against a list
    // worked out from the same tool table. A package that fails or lies must not stop the ones
    // after it, and its row has to say which of the two happened.
    void installsWhatIsMissing()
    {
        QFETCH(QStringList, present);
        QFETCH(QStringList, failing);
        QFETCH(QStringList, lying);

        m_system->setPresent(present);
        for (const QString &package : failing)
            m_system->setBehaviour(package, FakePackageManager::Behaviour::fail);
        for (const QString &package : lying)
            m_system->setBehaviour(package, FakePackageManager::Behaviour::lie);

        SystemSetupService service(options());
        // Stays attached for the whole run and fails the test if the model's signals and its
        // contents disagree while rows are added or updated.
        QAbstractItemModelTester tester(service.tools());
        QList<SystemSetupService::Phase> phases;
        QList<double> progress;
        QStringList installingNames;
        connect(&service, &SystemSetupService::phaseChanged, this, [&] { phases.append(service.phase()); });
        connect(&service, &SystemSetupService::progressChanged, this, [&] { progress.append(service.progress()); });
        connect(&service, &SystemSetupService::currentToolNameChanged, this,
                [&] { installingNames.append(service.currentToolName()); });

        QVERIFY(finish(service));

        // The packages of the missing tools, each once, in row order; never
        // a system service.
        QStringList expectedInstalls;
        for (const SystemSetupService::ToolPackage &tool : SystemSetupService::toolPackages()) {
            // A tool is installed if it is absent, needs no service and its package is not listed
            // yet. Two missing tools from one package therefore give a single install.
            if (!present.contains(tool.command) && !tool.needsService && !expectedInstalls.contains(tool.apt))
                expectedInstalls.append(tool.apt);
        }
        using P = SystemSetupService::Phase;
        // The installing phase appears even when nothing is missing, unlike a run without an
        // installer, which goes straight to the scan.
        QCOMPARE(phases, (QList<P>{P::checkingBrew, P::installingTools, P::discoveringApps, P::done}));
        QVERIFY(service.brewAvailable());
        QCOMPARE(m_system->installs(), expectedInstalls);
        // One password prompt for all of them, none when nothing is missing.
        QCOMPARE(m_system->authorisations(), expectedInstalls.isEmpty() ? 0 : 1);
        const QList<SetupTool> &tools = service.tools()->tools();
        for (int row = 0; row < tools.size(); ++row) {
            const SetupTool &tool = tools.at(row);
            // Relies on the rows standing in the same order as toolPackages(), so one index serves
            // both.
            const QString package = SystemSetupService::toolPackages().at(row).apt;
            if (present.contains(tool.id)) {
                QCOMPARE(tool.status, SetupTool::Status::skipped);
            } else if (needsService(tool.id)) {
                QCOMPARE(tool.status, SetupTool::Status::optional);
                QCOMPARE(tool.message, QStringLiteral("Install %1 to use it").arg(package));
            } else if (failing.contains(package)) {
                QCOMPARE(tool.status, SetupTool::Status::failed);
                QCOMPARE(tool.message, QStringLiteral("Install failed"));
            } else if (lying.contains(package)) {
                // The manager reported success here, but the service looks for the command again
                // afterwards and believes the lookup, not the exit code.
                QCOMPARE(tool.status, SetupTool::Status::failed);
                QCOMPARE(tool.message, QStringLiteral("%1 installed, but %2 was not found").arg(package, tool.id));
            } else {
                QCOMPARE(tool.status, SetupTool::Status::installed);
                QCOMPARE(tool.message, QString());
            }
        }
        // Equals the service's row order only because no data row fills both lists and the failing
        // packages are written in row order. Keep that in mind when adding rows.
        QStringList stillMissing = failing + lying;
        QCOMPARE(service.missingPackages(), stillMissing);
        // Progress: one step per package, then the scan's end.
        const int count = int(expectedInstalls.size());
        QCOMPARE(progress.last(), 1.0);
        // With nothing to install, a first run may signal just the final 1.0, and the index size()
        // - 2 would then be -1.
        if (count > 0) {
            // The scan counts as one more step after the packages. With 3 packages the value
            // before the last is 3/4 = 0.75, and the scan brings it to 1.0.
            QVERIFY2(qFuzzyCompare(progress.at(progress.size() - 2), double(count) / double(count + 1)),
                     qPrintable(QString::number(progress.at(progress.size() - 2))));
            for (int i = 1; i < progress.size(); ++i)
                QVERIFY(progress.at(i) >= progress.at(i - 1));
            // Each package's name shows while it installs.
            for (const QString &package : expectedInstalls)
                QVERIFY2(installingNames.contains(package), qPrintable(package));
        }
        QCOMPARE(SystemSetupService::cachedApps(), (QStringList{QStringLiteral("Firefox"), QStringLiteral("GIMP")}));
        QVERIFY(AppState::openUserSettings()->value(QStringLiteral("hasCompletedSystemSetup")).toBool());
    }

    void aRefusedAuthorisationFailsTheRows_data()
    {
        QTest::addColumn<FakePackageManager::Pkexec>("answer");
        QTest::newRow("prompt closed") << FakePackageManager::Pkexec::dismissed;
        QTest::newRow("not authorised") << FakePackageManager::Pkexec::notAuthorised;
    }

    // One refusal ends the installing for the whole run: each missing tool that could have been
    // installed gets the same message, and the run still finishes and is marked as completed.
    void aRefusedAuthorisationFailsTheRows()
    {
        QFETCH(FakePackageManager::Pkexec, answer);
        m_system->setPkexec(answer);
        m_system->setPresent({QStringLiteral("xdotool")});
        SystemSetupService service(options());

        QVERIFY(finish(service));

        // One prompt, although many packages were due: the user is not asked again for the next
        // package after refusing.
        QCOMPARE(m_system->authorisations(), 1);
        QVERIFY(m_system->installs().isEmpty());
        QCOMPARE(service.phase(), SystemSetupService::Phase::done);
        const QString refused = QStringLiteral("Not authorised: the password prompt was refused or closed");
        QCOMPARE(service.errorMessage(), refused);
        for (const SetupTool &tool : service.tools()->tools()) {
            // A tool that was already there keeps its status; the refusal touches only rows that
            // waited for an install.
            if (tool.id == QLatin1String("xdotool")) {
                QCOMPARE(tool.status, SetupTool::Status::skipped);
                continue;
            }
            if (needsService(tool.id)) {
                QCOMPARE(tool.status, SetupTool::Status::optional);
                continue;
            }
            QCOMPARE(tool.status, SetupTool::Status::failed);
            QCOMPARE(tool.message, refused);
        }
        QVERIFY(AppState::openUserSettings()->value(QStringLiteral("hasCompletedSystemSetup")).toBool());
    }

    void otherManagersGetTheirOwnPackageNames_data()
    {
        using Manager = SystemSetupService::Manager;
        QTest::addColumn<QString>("command");
        QTest::addColumn<Manager>("manager");
        QTest::addColumn<int>("authorisations");
        // How each manager is told to leave recommended extras out (pacman
        // and Homebrew install none).
        QTest::addColumn<QString>("noExtras");
        QTest::newRow("apt-get") << "apt-get" << Manager::apt << 1 << "install -y --no-install-recommends";
        QTest::newRow("dnf") << "dnf" << Manager::dnf << 1 << "install -y --setopt=install_weak_deps=False";
        QTest::newRow("zypper") << "zypper" << Manager::zypper << 1 << "--non-interactive install --no-recommends";
        QTest::newRow("pacman") << "pacman" << Manager::pacman << 1 << "-S --noconfirm --needed";
        // Homebrew installs into the user's own prefix: no prompt.
        QTest::newRow("brew") << "brew" << Manager::brew << 0 << "install";
    }

    // Runs the same setup under each manager and compares the packages, the prompts and the full
    // command lines. The tool table is asked for the names through package(manager), so the test
    // follows a change in the table.
    void otherManagersGetTheirOwnPackageNames()
    {
        QFETCH(QString, command);
        QFETCH(SystemSetupService::Manager, manager);
        QFETCH(int, authorisations);
        QFETCH(QString, noExtras);
        m_system->setManager(command);
        m_system->reset();
        // Needed although init did it already, because init provided the tools under apt's package
        // names.
        m_system->provideSetupTools(manager);
        SystemSetupService service(options());

        QVERIFY(finish(service));

        QCOMPARE(service.packageManager(), command);
        QStringList expected;
        for (const SystemSetupService::ToolPackage &tool : SystemSetupService::toolPackages()) {
            // An empty name means that this manager has no package for the tool. Such a row fails
            // with its own message, and no install is tried for it.
            const QString package = tool.package(manager);
            if (tool.needsService) {
                QCOMPARE(status(service, tool.command), QStringLiteral("optional"));
                continue;
            }
            if (!package.isEmpty() && !expected.contains(package))
                expected.append(package);
            QCOMPARE(status(service, tool.command), package.isEmpty() ? QStringLiteral("failed")
                                                                        : QStringLiteral("installed"));
            if (package.isEmpty())
                QCOMPARE(message(service, tool.command), QStringLiteral("Not available from %1").arg(command));
        }
        QCOMPARE(m_system->installs(), expected);
        QCOMPARE(m_system->authorisations(), authorisations);
        const QStringList commands = m_system->commands();
        // Compared before the loop so that expected.at(i) stays in range.
        QCOMPARE(commands.size(), expected.size());
        // Each package gets a command of its own, for example "install -y --no-install-recommends
        // zsh" under apt-get. That is how one failing package can leave the others alone.
        for (int i = 0; i < commands.size(); ++i)
            QCOMPARE(commands.at(i), noExtras + u' ' + expected.at(i));
    }

    void programsPlantedOnThePathAreNeverRun_data()
    {
        QTest::addColumn<bool>("systemManager");
        QTest::addColumn<bool>("systemPkexec");
        QTest::addColumn<bool>("installs"); // through the system's own programs

        // The last column is true only when both programs come from the system folder; one of them
        // alone must not be completed by the planted other.
        QTest::newRow("the system's manager and pkexec") << true << true << true;
        QTest::newRow("only the planted manager") << false << true << false;
        QTest::newRow("only the planted pkexec") << true << false << false;
        QTest::newRow("nothing of the system's") << false << false << false;
    }

    // Separates two searches: a tool may be found anywhere along the search folders, but the
    // manager and pkexec must come from the system folders. Marker programs that record being run
    // stand first in the search, so picking one of them up would leave a trace.
    void programsPlantedOnThePathAreNeverRun()
    {
        // A throwaway HOME whose ~/.local/bin comes first on PATH and holds
        // an apt-get, a pkexec and a brew of someone else's making.
        QFETCH(bool, systemManager);
        QFETCH(bool, systemPkexec);
        QFETCH(bool, installs);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString planted = home.filePath(QStringLiteral(".local/bin"));
        for (const char *name : {"apt-get", "pkexec", "brew", "dnf"})
            plant(planted, QString::fromUtf8(name));
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        // A failed QVERIFY returns from the function at once; the guard puts HOME back in that
        // case too, so the later tests do not inherit a deleted folder.
        const auto restore = qScopeGuard([&] { qputenv("HOME", oldHome); });

        // One missing tool is enough to make the service want an installer, and keeps the expected
        // list to a single package.
        m_system->setPresentExcept({QStringLiteral("wmctrl")});
        if (!systemPkexec)
            m_system->setPkexec(FakePackageManager::Pkexec::absent);
        QTemporaryDir noManager;
        QVERIFY(noManager.isValid());
        if (!systemManager && systemPkexec)
            QVERIFY(QFile::copy(m_system->folder() + QStringLiteral("/pkexec"), noManager.filePath("pkexec")));
        // The tools are looked for along the PATH, the planted folder
        // first; the programs that run as root only in the system's folders.
        SystemSetupService::Options o = options();
        o.searchFolders = {planted, m_system->folder()};
        o.systemFolders = {systemManager ? m_system->folder() : noManager.path()};
        // Brew is searched for in folders of its own. The planted brew is not in that list, and
        // packageManager() below has to stay empty when the system offers no manager.
        o.brewFolders = SystemSetupService::defaultBrewFolders();
        SystemSetupService service(o);

        QSignalSpy preflight(&service, &SystemSetupService::preflightFinished);
        // The check comes first, as the run installs what it planned; the planted programs must
        // not be run in either step.
        service.preflightBrewCheck();
        QVERIFY(preflight.wait(20000));
        QCOMPARE(service.brewAvailable(), installs);
        QCOMPARE(service.packageManager(), systemManager ? QStringLiteral("apt-get") : QString());
        QVERIFY(finish(service));

        QCOMPARE(m_system->installs(), installs ? QStringList{QStringLiteral("wmctrl")} : QStringList());
        QCOMPARE(m_system->authorisations(), installs ? 1 : 0);
        QCOMPARE(status(service, QStringLiteral("wmctrl")), installs ? QStringLiteral("installed")
                                                                     : QStringLiteral("failed"));
        QVERIFY2(!QFile::exists(planted + QStringLiteral("/planted-ran")),
                 qPrintable(planted + QStringLiteral(" ran")));
    }

    void systemProgramsOthersCanChangeAreRefused_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("manager writable by others") << "manager";
        QTest::newRow("pkexec writable by others") << "pkexec";
        QTest::newRow("folder writable by others") << "folder";
        QTest::newRow("owned by someone else") << "owner";
        QTest::newRow("a link to a program in a folder others can write") << "link";
    }

    // Each row changes one thing about an otherwise working system, and each has to lead to the
    // same end: no installer available, no prompt, and the missing tool marked as failed.
    void systemProgramsOthersCanChangeAreRefused()
    {
        QFETCH(QString, change);
        m_system->setPresentExcept({QStringLiteral("wmctrl")});
        SystemSetupService::Options o = options();
        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        const QString folder = m_system->folder();
        // Adds the one bit to the permissions already there, so the program stays executable and
        // the writable bit is the only reason left to refuse it.
        const auto othersWrite = [](const QString &path) {
            return QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOther);
        };
        if (change == QLatin1String("manager")) {
            QVERIFY(othersWrite(folder + QStringLiteral("/apt-get")));
        } else if (change == QLatin1String("pkexec")) {
            QVERIFY(othersWrite(folder + QStringLiteral("/pkexec")));
        } else if (change == QLatin1String("folder")) {
            QVERIFY(othersWrite(folder));
        } else if (change == QLatin1String("owner")) {
            // The fake's files belong to the user running the test. Expecting the next uid makes
            // them someone else's without a chown, which would need root.
            o.systemOwner = ::getuid() + 1;
        } else {
            // The system folder holds a link; the program it leads to lies
            // in a folder anyone may write to.
            const QString open = elsewhere.filePath(QStringLiteral("open"));
            QVERIFY(QDir().mkpath(open));
            QVERIFY(othersWrite(open));
            // The link's own folder stays as it was, so the row passes only if the service checks
            // the place the link leads to.
            QVERIFY(QFile::rename(folder + QStringLiteral("/pkexec"), open + QStringLiteral("/pkexec")));
            QVERIFY(QFile::link(open + QStringLiteral("/pkexec"), folder + QStringLiteral("/pkexec")));
        }
        SystemSetupService service(o);

        QVERIFY(finish(service));

        QVERIFY(!service.brewAvailable());
        QVERIFY(m_system->installs().isEmpty());
        QCOMPARE(m_system->authorisations(), 0);
        QCOMPARE(status(service, QStringLiteral("wmctrl")), QStringLiteral("failed"));
    }

    // The check made beforehand fixes the list that is shown, and the run keeps to it even if the
    // machine has changed in between.
    void theRunInstallsOnlyWhatWasShown()
    {
        // Before the button: the packages it will install.
        m_system->setPresentExcept({QStringLiteral("zsh"), QStringLiteral("wmctrl"), QStringLiteral("nmcli")});
        SystemSetupService service(options());
        QSignalSpy preflight(&service, &SystemSetupService::preflightFinished);
        service.preflightBrewCheck();
        QVERIFY(preflight.wait(20000));
        // nmcli is missing as well but needs a system service, so it is not part of the plan.
        QCOMPARE(service.plannedPackages(), (QStringList{QStringLiteral("zsh"), QStringLiteral("wmctrl")}));
        QVERIFY(m_system->installs().isEmpty());
        QCOMPARE(m_system->authorisations(), 0);

        // A tool that went missing since is named, not installed.
        QVERIFY(QFile::remove(m_system->folder() + QStringLiteral("/xclip")));
        QVERIFY(finish(service));
        QCOMPARE(m_system->installs(), (QStringList{QStringLiteral("zsh"), QStringLiteral("wmctrl")}));
        QCOMPARE(status(service, QStringLiteral("zsh")), QStringLiteral("installed"));
        QCOMPARE(status(service, QStringLiteral("xclip")), QStringLiteral("failed"));
        QCOMPARE(message(service, QStringLiteral("xclip")), QStringLiteral("Not installed (xclip)"));
        QCOMPARE(status(service, QStringLiteral("nmcli")), QStringLiteral("optional"));
        // The two planned packages have been installed by now and nmcli is optional, which leaves
        // xclip alone as missing.
        QCOMPARE(service.missingPackages(), QStringList{QStringLiteral("xclip")});
    }

    // A pipe holds only a limited amount; a writer blocks once it is full. If the service did not
    // keep reading while the installer runs, the installer could not end and the wait would time
    // out.
    void installerOutputNeverStallsTheRun()
    {
        // About 10 MB through the pipe; the installer only ends once all of
        // it has been read.
        m_system->setPresentExcept({QStringLiteral("curl")});
        m_system->setBehaviour(QStringLiteral("curl"), FakePackageManager::Behaviour::flood);
        SystemSetupService service(options());
        // Given more time than the default 20 seconds because of the amount of output.
        QVERIFY(finish(service, 60000));
        QCOMPARE(status(service, QStringLiteral("curl")), QStringLiteral("installed"));
    }

    void promptingInstallerReadsNoAnswer()
    {
        // Standard input is /dev/null: the question gets end-of-file at
        // once, long before any time-out.
        m_system->setPresentExcept({QStringLiteral("curl")});
        m_system->setBehaviour(QStringLiteral("curl"), FakePackageManager::Behaviour::prompt);
        SystemSetupService service(options());
        QElapsedTimer clock;
        clock.start();
        QVERIFY(finish(service, 20000));
        QCOMPARE(status(service, QStringLiteral("curl")), QStringLiteral("failed"));
        // Finishing at all is not enough, since a time-out would also end the run as failed. The
        // bound on the elapsed time shows that the question was answered by end-of-file.
        QVERIFY(clock.elapsed() < 15000);
    }

    // A time-out is treated differently from a failed install: a failure lets the run go on, while
    // here the packages after the hanging one are not installed either, and the run still reaches
    // done.
    void hangingInstallerIsStoppedAtTheTimeOut()
    {
        m_system->setPresent({QStringLiteral("xdotool")});
        m_system->setBehaviour(QStringLiteral("wmctrl"), FakePackageManager::Behaviour::hang);
        SystemSetupService::Options o = options();
        // Short, so the test does not wait for the normal limit, and well below the 20 seconds
        // that finish allows.
        o.commandTimeout = 1500ms;
        SystemSetupService service(o);

        QVERIFY(finish(service, 20000));
        QCOMPARE(status(service, QStringLiteral("xdotool")), QStringLiteral("skipped"));
        // The hanging package and everything after it failed.
        QCOMPARE(status(service, QStringLiteral("wmctrl")), QStringLiteral("failed"));
        QCOMPARE(status(service, QStringLiteral("curl")), QStringLiteral("failed"));
        QCOMPARE(service.phase(), SystemSetupService::Phase::done);
        // Everything the installer started was ended with it.
        QFile pidFile(m_system->hangPidFile());
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        const qint64 sleeper = pidFile.readAll().trimmed().toLongLong();
        // Text that is not a number is read as 0, and /proc has no entry for 0. Without this check
        // the next line would pass without having looked at any process.
        QVERIFY(sleeper > 0);
        // Polls, because a killed process does not disappear at the same moment as the run
        // finishes.
        QTRY_VERIFY(!processAlive(sleeper));
    }

    // Calls runSetup three times: to start, again at once, and from inside a phaseChanged handler
    // while installing. The later two must not start a second run, which the single finish, the
    // single first phase and the single install show.
    void secondStartJoinsTheRunningRun()
    {
        m_system->setPresentExcept({QStringLiteral("curl")});
        SystemSetupService service(options());
        QSignalSpy finished(&service, &SystemSetupService::setupFinished);
        QSignalSpy running(&service, &SystemSetupService::runningChanged);
        int checkingBrew = 0;
        bool startedWhileInstalling = false;
        connect(&service, &SystemSetupService::phaseChanged, this, [&] {
            if (service.phase() == SystemSetupService::Phase::checkingBrew)
                ++checkingBrew;
            if (service.phase() == SystemSetupService::Phase::installingTools && !startedWhileInstalling) {
                // Set before the nested call, so a phase signal raised inside it cannot lead to
                // another one.
                startedWhileInstalling = true;
                service.runSetup(); // in the middle
            }
        });

        service.runSetup();
        QVERIFY(service.isRunning());
        service.runSetup(); // at once

        QVERIFY(finished.wait(20000));
        QVERIFY(startedWhileInstalling);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(checkingBrew, 1);
        QCOMPARE(m_system->installs(), QStringList{QStringLiteral("curl")});
        // Once for the start and once for the end; a joined start must not signal again.
        QCOMPARE(running.count(), 2);
        QVERIFY(!service.isRunning());
    }

    // The service can be used again after it is done. A second run has to put the phase and
    // progress back before runSetup returns, so that the old 1.0 is not shown as the state of the
    // new run.
    void newRunAfterDoneStartsAfresh()
    {
        m_system->setPresentExcept({});
        SystemSetupService service(options());
        QVERIFY(finish(service));
        QCOMPARE(service.progress(), 1.0);

        QList<double> progress;
        connect(&service, &SystemSetupService::progressChanged, this, [&] { progress.append(service.progress()); });
        service.runSetup();
        QCOMPARE(service.phase(), SystemSetupService::Phase::checkingBrew);
        QCOMPARE(service.progress(), 0.0);
        // Connecting after the start is early enough, because the end of the run arrives through
        // the event loop, which turns only in the wait below.
        QSignalSpy finished(&service, &SystemSetupService::setupFinished);
        QVERIFY(finished.wait(20000));
        // Here 0.0 is signalled, as the value was 1.0 before. Nothing is missing, so no install
        // steps lie between it and the end.
        QCOMPARE(progress, (QList<double>{0.0, 1.0}));
    }

    void preflightOnlyLooksForTheInstaller_data()
    {
        QTest::addColumn<bool>("withManager");
        QTest::addColumn<FakePackageManager::Pkexec>("pkexec");
        QTest::addColumn<bool>("available");
        QTest::newRow("manager and pkexec") << true << FakePackageManager::Pkexec::allow << true;
        QTest::newRow("manager, no pkexec") << true << FakePackageManager::Pkexec::absent << false;
        QTest::newRow("nothing") << false << FakePackageManager::Pkexec::absent << false;
    }

    // The check reports whether an installer is available and leaves the rest of the service as it
    // was: idle, no progress, no tool rows. It must not ask for a password or install anything.
    void preflightOnlyLooksForTheInstaller()
    {
        QFETCH(bool, withManager);
        QFETCH(FakePackageManager::Pkexec, pkexec);
        QFETCH(bool, available);
        m_system->setPkexec(pkexec);
        SystemSetupService service(options(withManager));
        QSignalSpy done(&service, &SystemSetupService::preflightFinished);
        service.preflightBrewCheck();
        QVERIFY(done.wait(20000));
        QCOMPARE(service.brewAvailable(), available);
        QCOMPARE(service.phase(), SystemSetupService::Phase::idle);
        QCOMPARE(service.progress(), 0.0);
        QCOMPARE(service.tools()->rowCount(), 0);
        QVERIFY(m_system->installs().isEmpty());
        QCOMPARE(m_system->authorisations(), 0);
    }

    void commandsFindTheirFoldersFirst_data()
    {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QString>("applicationPath");
        QTest::addColumn<QString>("expected");
        QTest::newRow("own PATH after") << QStringList{"/a/bin", "/b/bin"} << QStringLiteral("/usr/bin:/bin")
                                        << QStringLiteral("/a/bin:/b/bin:/usr/bin:/bin");
        // An empty PATH is replaced by the usual system folders and not left as an empty entry,
        // which a shell would read as the current folder.
        QTest::newRow("no PATH at all") << QStringList{"/a/bin"} << QString() << QStringLiteral("/a/bin:/usr/bin:/bin");
    }

    void commandsFindTheirFoldersFirst()
    {
        QFETCH(QStringList, folders);
        QFETCH(QString, applicationPath);
        QFETCH(QString, expected);
        QCOMPARE(SetupCommand::commandPath(folders, applicationPath), expected);
    }

    void commandResults_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("exitCode");
        // Output and errors share one stream. If they were read separately, "two" could not be
        // relied on to stand between "one" and "three".
        QTest::newRow("both streams, in order") << QStringLiteral("echo one; echo two >&2; echo three; exit 4")
                                                << QStringLiteral("one\ntwo\nthree\n") << 4;
        // The octal escapes give the bytes FF and FE, which do not occur in valid UTF-8. The text
        // is then left empty, while the exit code still arrives.
        QTest::newRow("not UTF-8") << QStringLiteral("printf '\\377\\376'; exit 3") << QString() << 3;
        // cat would wait forever on an open input; it ends at once because there is nothing to
        // read, and the echo after it runs.
        QTest::newRow("no input to read") << QStringLiteral("cat; echo done") << QStringLiteral("done\n") << 0;
        // Every system has /bin/sh; zsh may be one of the tools to install.
        QTest::newRow("not zsh") << QStringLiteral("printf '%s' \"${ZSH_VERSION:-sh}\"") << QStringLiteral("sh") << 0;
    }

    void commandResults()
    {
        QFETCH(QString, command);
        QFETCH(QString, output);
        QFETCH(int, exitCode);
        // Optional, so that a result which has not arrived can be told from one with empty output
        // and exit code 0. run returns before the command has ended and hands the result to the
        // callback later.
        std::optional<SetupCommand::Result> result;
        SetupCommand::run(command, {}, [&](const SetupCommand::Result &r) { result = r; });
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 20000);
        QCOMPARE(result->output, output);
        QCOMPARE(result->exitCode, exitCode);
        QVERIFY(!result->timedOut);
    }

    void commandLinesArriveAsTheyAreWritten()
    {
        // Lines reach the caller whole, a last line without its end too, and
        // a line longer than the kept output is left out.
        QStringList lines;
        std::optional<SetupCommand::Result> result;
        SetupCommand::Options options;
        options.onLine = [&](const QString &line) { lines.append(line); };
        // "two" is written in two pieces and must be joined before it is handed over. Then come
        // 70000 x characters as one line, made from zero bytes by tr, and last "three" without a
        // line end.
        SetupCommand::run(QStringLiteral("printf 'one\\ntw'; printf 'o\\n'; "
                                         "head -c 70000 /dev/zero | tr '\\0' x; printf '\\nthree'"),
                          options, [&](const SetupCommand::Result &r) { result = r; });
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 20000);
        QCOMPARE(result->exitCode, 0);
        QCOMPARE(lines, (QStringList{"one", "two", "three"}));
    }

    void cachedAppsReadsOnlyLists_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("absent") << QVariant() << QStringList();
        QTest::newRow("empty list") << QVariant(QStringList()) << QStringList();
        // In its INI form QSettings does not tell a list of one string from a plain string, so
        // this case has to be read back as a list too.
        QTest::newRow("one name") << QVariant(QStringList{"GIMP"}) << QStringList{"GIMP"};
        // The comma also separates list entries in the settings file, so a name that contains one
        // must not come back as two.
        QTest::newRow("names with commas and spaces")
            << QVariant(QStringList{"Foo, the app", "Bar"}) << QStringList{"Foo, the app", "Bar"};
        QTest::newRow("a map") << QVariant(QVariantMap{{"a", 1}}) << QStringList();
    }

    void cachedAppsReadsOnlyLists()
    {
        QFETCH(QVariant, stored);
        QFETCH(QStringList, expected);
        {
            // The block closes this settings object before cachedApps reads, and sync writes the
            // value out first.
            const auto settings = AppState::openUserSettings();
            // An invalid variant stands for an absent key, which init has already taken care of by
            // removing it.
            if (stored.isValid())
                settings->setValue(QStringLiteral("cachedInstalledApps"), stored);
            settings->sync();
        }
        QCOMPARE(SystemSetupService::cachedApps(), expected);
    }
};

// Gives the tests a QCoreApplication, and with it the event loop that the waits need, without
// requiring a display. The moc file is included below because the class with Q_OBJECT is declared
// in this source file and not in a header.
QTEST_GUILESS_MAIN(SystemSetupTest)
#include "tst_systemsetup.moc"
