#include "FakeHomebrew.h"
#include "Models/AppState.h"
#include "Services/Rodaz/SystemSetupService.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace std::chrono_literals;

namespace {

QString writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(content);
    return path;
}

bool processAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const QByteArray state = line.mid(line.lastIndexOf(')') + 2, 1);
    return state != "Z" && state != "X";
}

QString applicationEntry(const QString &name, const QString &extra = QString())
{
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=true\n%2").arg(name, extra);
}

} // namespace

class SystemSetupTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    FakeHomebrew m_brew;
    QString m_noBrewFolder;

    SystemSetupService::Options options(bool withBrew) const
    {
        SystemSetupService::Options o;
        o.brewFolders = {withBrew ? m_brew.folder() : m_noBrewFolder};
        return o;
    }

    static QStringList statuses(const SystemSetupService &service)
    {
        QStringList result;
        for (const SetupTool &tool : service.tools()->tools())
            result.append(SetupTool::statusName(tool.status));
        return result;
    }

    static bool finish(SystemSetupService &service, int timeoutMs = 20000)
    {
        QSignalSpy finished(&service, &SystemSetupService::setupFinished);
        service.runSetup();
        return finished.wait(timeoutMs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_brew.isValid());
        m_noBrewFolder = m_dir.filePath(QStringLiteral("empty/bin"));
        QVERIFY(QDir().mkpath(m_noBrewFolder));
        // Only the test's own folders: no real Homebrew can answer.
        qputenv("PATH", "/usr/bin:/bin");

        // The applications the scan finds.
        const QString data = m_dir.filePath(QStringLiteral("data"));
        qputenv("XDG_DATA_HOME", data.toUtf8());
        qputenv("XDG_DATA_DIRS", m_dir.filePath(QStringLiteral("system")).toUtf8());
        writeFile(data + QStringLiteral("/applications/gimp.desktop"), applicationEntry(QStringLiteral("GIMP")).toUtf8());
        writeFile(data + QStringLiteral("/applications/firefox.desktop"),
                  applicationEntry(QStringLiteral("Firefox")).toUtf8());
        writeFile(data + QStringLiteral("/applications/helper.desktop"),
                  applicationEntry(QStringLiteral("Helper"), QStringLiteral("NoDisplay=true\n")).toUtf8());
    }

    void init()
    {
        m_brew.reset();
        const auto settings = AppState::openUserSettings();
        settings->remove(QStringLiteral("cachedInstalledApps"));
        settings->remove(QStringLiteral("hasCompletedSystemSetup"));
    }

    void withoutHomebrewOnlyScansAndStores()
    {
        SystemSetupService service(options(false));
        QList<SystemSetupService::Phase> phases;
        QList<double> progress;
        QStringList toolNames;
        connect(&service, &SystemSetupService::phaseChanged, this, [&] { phases.append(service.phase()); });
        connect(&service, &SystemSetupService::progressChanged, this, [&] { progress.append(service.progress()); });
        connect(&service, &SystemSetupService::currentToolNameChanged, this,
                [&] { toolNames.append(service.currentToolName()); });

        QVERIFY(finish(service));

        using P = SystemSetupService::Phase;
        QCOMPARE(phases, (QList<P>{P::checkingBrew, P::discoveringApps, P::done}));
        QCOMPARE(progress, (QList<double>{0.5, 1.0}));
        QCOMPARE(toolNames, (QStringList{QStringLiteral("Scanning applications..."), QString()}));
        QVERIFY(!service.brewAvailable());
        QCOMPARE(service.tools()->rowCount(), 0);
        const QStringList apps{QStringLiteral("Firefox"), QStringLiteral("GIMP")};
        QCOMPARE(service.discoveredApps(), apps);
        QCOMPARE(service.discoveredAppCount(), 2);
        QCOMPARE(SystemSetupService::cachedApps(), apps);
        QCOMPARE(AppState::openUserSettings()->value(QStringLiteral("hasCompletedSystemSetup")).toBool(), true);
        QVERIFY(m_brew.installs().isEmpty());
    }

    void installsWhatIsMissing_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QStringList>("failing");
        QTest::addColumn<QStringList>("expectedStatuses");
        QTest::addColumn<QList<double>>("expectedProgress");
        QTest::addColumn<QStringList>("expectedInstalls");

        QTest::newRow("all four missing")
            << QStringList() << QStringList()
            << QStringList{"installed", "installed", "installed", "installed"}
            << QList<double>{0.2, 0.4, 0.6, 0.8, 1.0}
            << QStringList{"brightness", "dockutil", "blueutil", "switchaudio-osx"};
        QTest::newRow("all four there")
            << QStringList{"brightness", "dockutil", "blueutil", "switchaudio-osx"} << QStringList()
            << QStringList{"skipped", "skipped", "skipped", "skipped"} << QList<double>{1.0} << QStringList();
        QTest::newRow("two missing, the second fails")
            << QStringList{"brightness", "dockutil"} << QStringList{"switchaudio-osx"}
            << QStringList{"skipped", "skipped", "installed", "failed"}
            << QList<double>{1.0 / 3.0, 2.0 / 3.0, 1.0} << QStringList{"blueutil", "switchaudio-osx"};
        QTest::newRow("the first fails, the run goes on")
            << QStringList{"dockutil"} << QStringList{"brightness"}
            << QStringList{"failed", "skipped", "installed", "installed"}
            << QList<double>{0.25, 0.5, 0.75, 1.0} << QStringList{"brightness", "blueutil", "switchaudio-osx"};
        // A formula whose name only starts like one of ours is not ours.
        QTest::newRow("listed names must match whole lines")
            << QStringList{"brightness-extra", "xdockutil"} << QStringList()
            << QStringList{"installed", "installed", "installed", "installed"}
            << QList<double>{0.2, 0.4, 0.6, 0.8, 1.0}
            << QStringList{"brightness", "dockutil", "blueutil", "switchaudio-osx"};
    }

    void installsWhatIsMissing()
    {
        QFETCH(QStringList, installed);
        QFETCH(QStringList, failing);
        QFETCH(QStringList, expectedStatuses);
        QFETCH(QList<double>, expectedProgress);
        QFETCH(QStringList, expectedInstalls);

        m_brew.setInstalled(installed);
        for (const QString &formula : failing)
            m_brew.setBehaviour(formula, FakeHomebrew::Behaviour::fail);

        SystemSetupService service(options(true));
        QAbstractItemModelTester tester(service.tools());
        QList<SystemSetupService::Phase> phases;
        QList<double> progress;
        QStringList installingNames;
        connect(&service, &SystemSetupService::phaseChanged, this, [&] { phases.append(service.phase()); });
        connect(&service, &SystemSetupService::progressChanged, this, [&] { progress.append(service.progress()); });
        connect(&service, &SystemSetupService::currentToolNameChanged, this, [&] {
            // The row being installed is marked so while its name shows.
            for (const SetupTool &tool : service.tools()->tools()) {
                if (tool.name == service.currentToolName())
                    QCOMPARE(tool.status, SetupTool::Status::installing);
            }
            installingNames.append(service.currentToolName());
        });

        QVERIFY(finish(service));

        using P = SystemSetupService::Phase;
        QCOMPARE(phases, (QList<P>{P::checkingBrew, P::installingTools, P::discoveringApps, P::done}));
        QVERIFY(service.brewAvailable());
        QCOMPARE(statuses(service), expectedStatuses);
        QCOMPARE(progress.size(), expectedProgress.size());
        for (int i = 0; i < progress.size(); ++i)
            QVERIFY2(qFuzzyCompare(progress.at(i), expectedProgress.at(i)),
                     qPrintable(QStringLiteral("step %1: %2").arg(i).arg(progress.at(i))));
        QCOMPARE(m_brew.installs(), expectedInstalls);
        QCOMPARE(installingNames.size(), expectedInstalls.size() + 2); // + scanning, + done
        for (const SetupTool &tool : service.tools()->tools())
            QCOMPARE(tool.message, tool.status == SetupTool::Status::failed ? QStringLiteral("Install failed") : QString());
        QCOMPARE(SystemSetupService::cachedApps(), (QStringList{QStringLiteral("Firefox"), QStringLiteral("GIMP")}));
        QVERIFY(AppState::openUserSettings()->value(QStringLiteral("hasCompletedSystemSetup")).toBool());
    }

    void installerOutputNeverStallsTheRun()
    {
        // About 10 MB through the pipe; the installer only ends once all of
        // it has been read.
        m_brew.setInstalled({"brightness", "dockutil", "blueutil"});
        m_brew.setBehaviour(QStringLiteral("switchaudio-osx"), FakeHomebrew::Behaviour::flood);
        SystemSetupService service(options(true));
        QVERIFY(finish(service, 60000));
        QCOMPARE(statuses(service).last(), QStringLiteral("installed"));
    }

    void promptingInstallerReadsNoAnswer()
    {
        // Standard input is /dev/null: the question gets end-of-file at
        // once, long before any time-out.
        m_brew.setInstalled({"brightness", "dockutil", "blueutil"});
        m_brew.setBehaviour(QStringLiteral("switchaudio-osx"), FakeHomebrew::Behaviour::prompt);
        SystemSetupService service(options(true));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(finish(service, 20000));
        QCOMPARE(statuses(service).last(), QStringLiteral("failed"));
        QVERIFY(clock.elapsed() < 15000);
    }

    void hangingInstallerIsStoppedAtTheTimeOut()
    {
        m_brew.setInstalled({"dockutil", "blueutil"});
        m_brew.setBehaviour(QStringLiteral("brightness"), FakeHomebrew::Behaviour::hang);
        SystemSetupService::Options o = options(true);
        o.commandTimeout = 1500ms;
        SystemSetupService service(o);

        QVERIFY(finish(service, 20000));
        QCOMPARE(statuses(service),
                 (QStringList{"failed", "skipped", "skipped", "installed"}));
        QCOMPARE(service.phase(), SystemSetupService::Phase::done);
        // Everything the installer started was ended with it.
        QFile pidFile(m_brew.hangPidFile());
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        const qint64 sleeper = pidFile.readAll().trimmed().toLongLong();
        QVERIFY(sleeper > 0);
        QTRY_VERIFY(!processAlive(sleeper));
    }

    void secondStartJoinsTheRunningRun()
    {
        m_brew.setInstalled({"dockutil", "blueutil", "switchaudio-osx"});
        SystemSetupService service(options(true));
        QSignalSpy finished(&service, &SystemSetupService::setupFinished);
        QSignalSpy running(&service, &SystemSetupService::runningChanged);
        int checkingBrew = 0;
        bool startedWhileInstalling = false;
        connect(&service, &SystemSetupService::phaseChanged, this, [&] {
            if (service.phase() == SystemSetupService::Phase::checkingBrew)
                ++checkingBrew;
            if (service.phase() == SystemSetupService::Phase::installingTools && !startedWhileInstalling) {
                startedWhileInstalling = true;
                service.runSetup(); // in the middle
            }
        });

        service.runSetup();
        QVERIFY(service.isRunning());
        service.runSetup(); // at once

        QVERIFY(finished.wait(20000));
        QTest::qWait(200); // a second run would have started by now
        QVERIFY(startedWhileInstalling);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(checkingBrew, 1);
        QCOMPARE(m_brew.installs(), QStringList{QStringLiteral("brightness")});
        QCOMPARE(running.count(), 2);
        QVERIFY(!service.isRunning());
    }

    void newRunAfterDoneStartsAfresh()
    {
        m_brew.setInstalled({"brightness", "dockutil", "blueutil", "switchaudio-osx"});
        SystemSetupService service(options(true));
        QVERIFY(finish(service));
        QCOMPARE(service.progress(), 1.0);

        QList<double> progress;
        connect(&service, &SystemSetupService::progressChanged, this, [&] { progress.append(service.progress()); });
        service.runSetup();
        QCOMPARE(service.phase(), SystemSetupService::Phase::checkingBrew);
        QCOMPARE(service.progress(), 0.0);
        QSignalSpy finished(&service, &SystemSetupService::setupFinished);
        QVERIFY(finished.wait(20000));
        QCOMPARE(progress, (QList<double>{0.0, 1.0}));
    }

    void preflightOnlyTestsForHomebrew_data()
    {
        QTest::addColumn<bool>("withBrew");
        QTest::newRow("present") << true;
        QTest::newRow("absent") << false;
    }

    void preflightOnlyTestsForHomebrew()
    {
        QFETCH(bool, withBrew);
        SystemSetupService service(options(withBrew));
        QSignalSpy done(&service, &SystemSetupService::preflightFinished);
        service.preflightBrewCheck();
        QVERIFY(done.wait(20000));
        QCOMPARE(service.brewAvailable(), withBrew);
        QCOMPARE(service.phase(), SystemSetupService::Phase::idle);
        QCOMPARE(service.progress(), 0.0);
        QCOMPARE(service.tools()->rowCount(), 0);
        QVERIFY(m_brew.installs().isEmpty());
    }

    void commandsFindHomebrewFirst_data()
    {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QString>("applicationPath");
        QTest::addColumn<QString>("expected");
        QTest::newRow("own PATH after") << QStringList{"/a/bin", "/b/bin"} << QStringLiteral("/usr/bin:/bin")
                                        << QStringLiteral("/a/bin:/b/bin:/usr/bin:/bin");
        QTest::newRow("no PATH at all") << QStringList{"/a/bin"} << QString() << QStringLiteral("/a/bin:/usr/bin:/bin");
    }

    void commandsFindHomebrewFirst()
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
        QTest::newRow("both streams, in order") << QStringLiteral("echo one; echo two >&2; echo three; exit 4")
                                                << QStringLiteral("one\ntwo\nthree\n") << 4;
        QTest::newRow("not UTF-8") << QStringLiteral("printf '\\377\\376'; exit 3") << QString() << 3;
        QTest::newRow("no input to read") << QStringLiteral("cat; echo done") << QStringLiteral("done\n") << 0;
    }

    void commandResults()
    {
        QFETCH(QString, command);
        QFETCH(QString, output);
        QFETCH(int, exitCode);
        std::optional<SetupCommand::Result> result;
        SetupCommand::run(command, {}, [&](const SetupCommand::Result &r) { result = r; });
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 20000);
        QCOMPARE(result->output, output);
        QCOMPARE(result->exitCode, exitCode);
        QVERIFY(!result->timedOut);
    }

    void cachedAppsReadsOnlyLists_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("absent") << QVariant() << QStringList();
        QTest::newRow("empty list") << QVariant(QStringList()) << QStringList();
        QTest::newRow("one name") << QVariant(QStringList{"GIMP"}) << QStringList{"GIMP"};
        QTest::newRow("names with commas and spaces")
            << QVariant(QStringList{"Foo, the app", "Bar"}) << QStringList{"Foo, the app", "Bar"};
        QTest::newRow("a map") << QVariant(QVariantMap{{"a", 1}}) << QStringList();
    }

    void cachedAppsReadsOnlyLists()
    {
        QFETCH(QVariant, stored);
        QFETCH(QStringList, expected);
        {
            const auto settings = AppState::openUserSettings();
            if (stored.isValid())
                settings->setValue(QStringLiteral("cachedInstalledApps"), stored);
            settings->sync();
        }
        QCOMPARE(SystemSetupService::cachedApps(), expected);
    }
};

QTEST_GUILESS_MAIN(SystemSetupTest)
#include "tst_systemsetup.moc"
