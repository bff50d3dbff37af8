// The system setup step over a setup service with a fake package manager: what the
// screen shows through a run, what it starts by itself and what it leaves to
// the user, and that a returning screen joins the run under way.
#include "FakePackageManager.h"
#include "StateFixture.h"
#include "Services/Rodaz/SystemSetupService.h"
#include "Views/Onboarding/OnboardingFlowController.h"
#include "Views/Onboarding/SystemSetupScreenController.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

namespace {

// Three names, which is where the "Found 3 apps" in the expected texts comes from.
const QStringList foundApps{QStringLiteral("Firefox"), QStringLiteral("GIMP"), QStringLiteral("Inkscape")};

// Every distinct value a text takes, in order.
struct Trail {
    QStringList values;
    void note(const QString &value)
    {
        // Only the last entry is compared, so a value that comes back is noted again: the step
        // name goes "", "Scanning applications...", "" and gives three entries.
        if (values.isEmpty() || values.last() != value)
            values.append(value);
    }
};

} // namespace

class TestSystemSetupScreen : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Made anew by init(), so the lists of installs and password prompts start empty in every
    // test.
    std::unique_ptr<FakePackageManager> m_system;
    // Stays empty. A service pointed at it finds no package manager, which is how the tests get a
    // computer without an installer.
    QString m_emptyFolder;
    // Shared with the scan callback, which keeps its own reference, and atomic, so counting works
    // whichever thread the service scans on. Only the number is reset between tests.
    std::shared_ptr<std::atomic<int>> m_scans = std::make_shared<std::atomic<int>>(0);

    // The service is independent of any screen, so one service can be handed to several screens in
    // turn, as the returning tests do.
    std::unique_ptr<SystemSetupService> makeService(bool withManager) const
    {
        SystemSetupService::Options options =
            FakePackageManager::optionsFor(withManager ? m_system->folder() : m_emptyFolder);
        // Replaces the real scan with a fixed answer, so the result does not depend on what this
        // computer has installed, and counts how often a run asks for it.
        options.scanApplications = [scans = m_scans] {
            ++*scans;
            return foundApps;
        };
        return std::make_unique<SystemSetupService>(options);
    }
    // Keeps the order of the model, so the result can be compared with a list built from
    // toolPackages().
    static QStringList statuses(SetupToolListModel *tools)
    {
        QStringList result;
        for (const SetupTool &tool : tools->tools())
            result.append(SetupTool::statusName(tool.status));
        return result;
    }

private Q_SLOTS:
    // Runs once, before the first init().
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_emptyFolder = m_dir.filePath(QStringLiteral("empty"));
        QVERIFY(QDir().mkpath(m_emptyFolder));
        // No real package manager can answer.
        qputenv("PATH", "/usr/bin:/bin");
    }

    void init()
    {
        m_system = std::make_unique<FakePackageManager>();
        QVERIFY(m_system->isValid());
        m_system->provideSetupTools();
        *m_scans = 0;
    }

    void withoutAnInstallerItRunsByItself();
    void withAnInstallerItWaitsForTheUser();
    void plannedPackagesBeforeTheButton_data();
    void plannedPackagesBeforeTheButton();
    void installProgress_data();
    void installProgress();
    void skipRunsNothing();
    void returningJoinsTheRunUnderWay();
    void returningAfterARunStartsOver();
    void labels_data();
    void labels();
};

void TestSystemSetupScreen::withoutAnInstallerItRunsByItself()
{
    auto service = makeService(false);
    SystemSetupScreenController screen;
    screen.setService(service.get());
    // These texts are there before the screen is active; setting the service is enough.
    QCOMPARE(screen.phaseLabel(), QStringLiteral("Ready to install"));
    QCOMPARE(screen.percentText(), QStringLiteral("0%"));
    const QString installing = QStringLiteral("Installing the command-line tools Rodaz's scripts use — windows, "
                                              "sound, brightness, Bluetooth, and more. Your system asks for your "
                                              "password once.");
    QCOMPARE(screen.subtitle(), installing);

    Trail labels, percents, steps, subtitles;
    // Connected before setActive(), so that nothing the run reports is missed. The first change is
    // seen while the phase is still idle, hence the leading "Ready to install" and "0%".
    connect(&screen, &SystemSetupScreenController::changed, this, [&] {
        labels.note(screen.phaseLabel());
        percents.note(screen.percentText());
        steps.note(screen.currentToolName());
        subtitles.note(screen.subtitle());
        // The scanning text exists only during this phase, so it has to be checked from inside the
        // signal; once the run is done the row shows the result.
        if (screen.phase() == SystemSetupService::Phase::discoveringApps) {
            QVERIFY(screen.showsAppRow());
            QCOMPARE(screen.appRowDetail(), QStringLiteral("Scanning installed applications..."));
            QVERIFY(!screen.showsInstallerNotice());
        }
    });
    // One call is enough: the check finds no package manager, so there is nothing to ask the user
    // and the run follows by itself.
    screen.setActive(true);
    QTRY_COMPARE(screen.phase(), SystemSetupService::Phase::done);

    // "Installing tools..." is absent, since without a package manager that phase is left out.
    QCOMPARE(labels.values, (QStringList{"Ready to install", "Checking tools...", "Discovering apps...",
                                         "Setup complete"}));
    // Without a package manager the bar moves in two halves. With one and nothing missing it goes
    // straight from 0% to 100%, as the row "all there" below shows.
    QCOMPARE(percents.values, (QStringList{"0%", "50%", "100%"}));
    QCOMPARE(steps.values, (QStringList{"", "Scanning applications...", ""}));
    // The text that promised an install and a password prompt has given way to one that speaks of
    // checking only.
    QCOMPARE(subtitles.values.last(), QStringLiteral("Checking the command-line tools Rodaz's scripts use and "
                                                     "discovering apps on this computer."));
    // Nothing to install with: the notice names the packages to install.
    QVERIFY(screen.showsInstallerNotice());
    QCOMPARE(screen.noticeTitle(), QStringLiteral("Some tools are missing"));
    // Only the beginning is compared, so the list may go on. It holds package names, such as
    // pulseaudio-utils, and not the commands they bring.
    QVERIFY2(screen.noticeText().startsWith(QStringLiteral("Rodaz still works with the tools already here. "
                                                           "To add the others, install these packages with your "
                                                           "package manager: zsh, xdotool, wmctrl, pulseaudio-utils, "
                                                           "xdg-utils")),
             qPrintable(screen.noticeText()));
    QVERIFY(screen.showsAppRow());
    QCOMPARE(screen.appRowDetail(), QStringLiteral("Found 3 apps on this computer"));
    // Tools that could not be installed are listed too: one row for each entry of toolPackages().
    QCOMPARE(screen.tools()->rowCount(), SystemSetupService::toolPackages().size());
    QCOMPARE(SystemSetupService::cachedApps(), foundApps);

    // A later appearance of the same screen starts nothing.
    screen.setActive(false);
    // This screen has had its run and stays at done. A new screen over the same service would
    // start over, see returningAfterARunStartsOver().
    screen.setActive(true);
    QCOMPARE(screen.phase(), SystemSetupService::Phase::done);
    QVERIFY(!service->isRunning());
    QCOMPARE(m_scans->load(), 1);
}

void TestSystemSetupScreen::withAnInstallerItWaitsForTheUser()
{
    // Every tool is there except these two, so the plan and the installs can be compared in full.
    m_system->setPresentExcept({QStringLiteral("wmctrl"), QStringLiteral("xclip")});
    auto service = makeService(true);
    SystemSetupScreenController screen;
    screen.setService(service.get());
    screen.setActive(true);
    // The check answers later, through the event loop, so it has to be waited for.
    QTRY_VERIFY(screen.didPreflightCheck());

    // A package manager found: nothing starts until the user says so.
    QVERIFY(!screen.hasStarted());
    QVERIFY(!service->isRunning());
    QCOMPARE(screen.phase(), SystemSetupService::Phase::idle);
    QCOMPARE(screen.phaseLabel(), QStringLiteral("Ready to install"));
    // There is no list of tools until a run begins; whoever uses tools() before that must expect
    // null.
    QCOMPARE(screen.tools(), nullptr);
    QVERIFY(screen.subtitle().startsWith(QStringLiteral("Installing the command-line tools")));
    QVERIFY(!screen.showsAppRow());
    QCOMPARE(m_scans->load(), 0);
    QVERIFY(m_system->installs().isEmpty());
    // Looking for what is missing asks for no password; only installing does.
    QCOMPARE(m_system->authorisations(), 0);
    // What the button installs is on screen before the password prompt.
    QVERIFY(screen.showsPlannedPackages());
    QCOMPARE(screen.plannedTitle(), QStringLiteral("Install & Continue installs these packages with apt-get"));
    QCOMPARE(screen.plannedList(), QStringLiteral("wmctrl, xclip"));
    QCOMPARE(screen.plannedNote(), QStringLiteral("Recommended extras are left out. Your system asks for your password "
                                                  "before anything is installed."));

    // A double press starts one run, with one password prompt.
    screen.installAndContinue();
    // The plan disappears at once, within the call, before the event loop has run.
    QVERIFY(!screen.showsPlannedPackages());
    screen.installAndContinue();
    QTRY_COMPARE(screen.phase(), SystemSetupService::Phase::done);
    QCOMPARE(m_system->installs(), (QStringList{"wmctrl", "xclip"}));
    // One authorisation covers both packages.
    QCOMPARE(m_system->authorisations(), 1);
    QCOMPARE(m_scans->load(), 1);
    QVERIFY(!screen.showsInstallerNotice());
    QCOMPARE(screen.appRowDetail(), QStringLiteral("Found 3 apps on this computer"));
}

void TestSystemSetupScreen::plannedPackagesBeforeTheButton_data()
{
    QTest::addColumn<QStringList>("missing");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("note");

    // bluetoothctl is missing as well but stays out of the planned list, so the list can be
    // shorter than what is missing.
    QTest::newRow("zsh and a tool; a system service is not offered")
        << QStringList{"zsh", "playerctl", "bluetoothctl"}
        << QStringLiteral("Install & Continue installs these packages with apt-get") << QStringLiteral("zsh, playerctl")
        << QStringLiteral("Recommended extras are left out. Your system asks for your password before anything is "
                          "installed.");
    // The panel is still shown when there is nothing to install; it then has a title and a note
    // but an empty list.
    QTest::newRow("nothing missing") << QStringList() << QStringLiteral("Nothing to install") << QString()
                                     << QStringLiteral("Every tool Rodaz's scripts use is already installed.");
}

void TestSystemSetupScreen::plannedPackagesBeforeTheButton()
{
    QFETCH(QStringList, missing);
    QFETCH(QString, title);
    QFETCH(QString, list);
    QFETCH(QString, note);
    m_system->setPresentExcept(missing);
    auto service = makeService(true);
    SystemSetupScreenController screen;
    screen.setService(service.get());
    QVERIFY(!screen.showsPlannedPackages()); // not before the check
    screen.setActive(true);
    QTRY_VERIFY(screen.didPreflightCheck());

    QVERIFY(screen.showsPlannedPackages());
    QCOMPARE(screen.plannedTitle(), title);
    QCOMPARE(screen.plannedList(), list);
    QCOMPARE(screen.plannedNote(), note);
    // Showing the plan has not asked for the password.
    QCOMPARE(m_system->authorisations(), 0);
}

void TestSystemSetupScreen::installProgress_data()
{
    QTest::addColumn<QStringList>("missing");
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QStringList>("expectedPercents");
    QTest::addColumn<QStringList>("expectedSteps");
    QTest::addColumn<QStringList>("expectedStatuses"); // of the missing tools

    const QString waiting = QStringLiteral("Waiting for authorisation...");
    const QString scanning = QStringLiteral("Scanning applications...");
    // The steps are the packages plus the scan: 2 + 1 = 3, so the bar stops at 1/3, 2/3 and 3/3.
    // Waiting for the password is named as a step but does not move the bar.
    QTest::newRow("two to install")
        << QStringList{"wmctrl", "xclip"} << QString() << QStringList{"0%", "33%", "66%", "100%"}
        << QStringList{"", waiting, "wmctrl", "xclip", scanning, ""} << QStringList{"installed", "installed"};
    // Packages are counted, not tools: gsettings and gio both come from libglib2.0-bin, so there
    // are 1 + 1 = 2 steps, and one install turns both tools to installed.
    QTest::newRow("two tools of one package")
        << QStringList{"gsettings", "gio"} << QString() << QStringList{"0%", "50%", "100%"}
        << QStringList{"", waiting, "libglib2.0-bin", scanning, ""} << QStringList{"installed", "installed"};
    // With no package to install there is no password prompt either, and the scan is the only
    // step.
    QTest::newRow("all there") << QStringList() << QString() << QStringList{"0%", "100%"}
                               << QStringList{"", scanning, ""} << QStringList();
    // A failed package counts as a finished step, so the percentages equal those of the first row;
    // only the status differs.
    QTest::newRow("a failed install, the run goes on")
        << QStringList{"wmctrl", "xclip"} << QStringLiteral("wmctrl") << QStringList{"0%", "33%", "66%", "100%"}
        << QStringList{"", waiting, "wmctrl", "xclip", scanning, ""} << QStringList{"failed", "installed"};
}

void TestSystemSetupScreen::installProgress()
{
    QFETCH(QStringList, missing);
    QFETCH(QString, failing);
    QFETCH(QStringList, expectedPercents);
    QFETCH(QStringList, expectedSteps);
    QFETCH(QStringList, expectedStatuses);
    m_system->setPresentExcept(missing);
    if (!failing.isEmpty())
        m_system->setBehaviour(failing, FakePackageManager::Behaviour::fail);

    auto service = makeService(true);
    SystemSetupScreenController screen;
    screen.setService(service.get());
    screen.setActive(true);
    QTRY_VERIFY(screen.didPreflightCheck());

    // Connected after the check, so the trails hold the run alone. Its first change still shows
    // the idle texts.
    Trail percents, steps, labels;
    connect(&screen, &SystemSetupScreenController::changed, this, [&] {
        percents.note(screen.percentText());
        steps.note(screen.currentToolName());
        labels.note(screen.phaseLabel());
    });
    screen.installAndContinue();
    QTRY_COMPARE(screen.phase(), SystemSetupService::Phase::done);

    // The same for every row: with a package manager the installing phase is passed through even
    // when nothing is missing.
    QCOMPARE(labels.values, (QStringList{"Ready to install", "Checking tools...", "Installing tools...",
                                         "Discovering apps...", "Setup complete"}));
    QCOMPARE(percents.values, expectedPercents);
    QCOMPARE(steps.values, expectedSteps);
    QStringList missingStatuses;
    for (const SetupTool &tool : screen.tools()->tools()) {
        // A tool that was there from the start is reported as skipped, not as installed.
        if (missing.contains(tool.id))
            missingStatuses.append(SetupTool::statusName(tool.status));
        else
            QCOMPARE(tool.status, SetupTool::Status::skipped);
        // failing serves as a tool id here and as the package name in the command below. A failing
        // row therefore needs a tool whose two names agree, as with wmctrl but not with gio.
        QCOMPARE(tool.message, tool.id == failing ? QStringLiteral("Install failed") : QString());
    }
    QCOMPARE(missingStatuses, expectedStatuses);
    QCOMPARE(screen.appRowDetail(), QStringLiteral("Found 3 apps on this computer"));
    // A package that did not install is named with the command to run later.
    QCOMPARE(screen.showsInstallerNotice(), !failing.isEmpty());
    if (!failing.isEmpty()) {
        QCOMPARE(screen.noticeTitle(), QStringLiteral("Some tools were not installed"));
        QCOMPARE(screen.noticeText(), QStringLiteral("Rodaz still works with the tools already here. To install "
                                                     "the missing ones later, run: sudo apt-get install %1")
                                          .arg(failing));
    }
}

void TestSystemSetupScreen::skipRunsNothing()
{
    StateFixture fixture;
    AppState *state = fixture.make();
    // Puts the state on this step by hand, so that complete() is called from where the user would
    // press skip.
    state->setOnboardingStep(OnboardingStep::systemSetup);
    OnboardingFlowController flow;
    flow.setAppState(state);

    auto service = makeService(true);
    SystemSetupScreenController screen;
    screen.setService(service.get());
    screen.setActive(true);
    QTRY_VERIFY(screen.didPreflightCheck());

    // "Skip for now": onboarding ends, the setup never ran.
    flow.complete();
    QVERIFY(state->hasCompletedOnboarding());
    QCOMPARE(state->currentView(), AppView::recorder);
    // Completing leaves the step where it was; what ends onboarding is the completed flag and the
    // change of view.
    QCOMPARE(state->onboardingStep(), OnboardingStep::systemSetup);
    // The check made by the active screen is not part of a run: the service stays idle through it.
    QCOMPARE(service->phase(), SystemSetupService::Phase::idle);
    QCOMPARE(m_scans->load(), 0);
    QVERIFY(m_system->installs().isEmpty());
    QCOMPARE(m_system->authorisations(), 0);
}

void TestSystemSetupScreen::returningJoinsTheRunUnderWay()
{
    m_system->setPresentExcept({QStringLiteral("wmctrl")});
    // Keeps the install from ending until release() below, so the first screen is sure to go away
    // in the middle of the run.
    m_system->hold(QStringLiteral("wmctrl"));
    auto service = makeService(true);
    int checks = 0;
    connect(service.get(), &SystemSetupService::phaseChanged, this, [&] {
        // This phase is entered once in a run, so the count shows how many runs were started,
        // whichever screen started them.
        if (service->phase() == SystemSetupService::Phase::checkingBrew)
            ++checks;
    });

    {
        // Lives only in this block, while the service lives on outside it. Destroying the screen
        // must not stop the run.
        SystemSetupScreenController first;
        first.setService(service.get());
        first.setActive(true);
        QTRY_VERIFY(first.didPreflightCheck());
        first.installAndContinue();
        // Waits past the authorisation, so the run is inside the held install when the screen
        // goes.
        QTRY_COMPARE(first.currentToolName(), QStringLiteral("wmctrl"));
    } // back to the permissions step while wmctrl installs

    SystemSetupScreenController again;
    again.setService(service.get());
    again.setActive(true);
    // Checked without waiting: the new screen takes over the state of the run within setActive(),
    // with no check of its own first.
    QVERIFY(again.hasStarted());
    QCOMPARE(again.phase(), SystemSetupService::Phase::installingTools);
    QCOMPARE(again.phaseLabel(), QStringLiteral("Installing tools..."));
    QCOMPARE(again.currentToolName(), QStringLiteral("wmctrl"));
    // One package and the scan make two steps, and the held install has not finished the first.
    QCOMPARE(again.percentText(), QStringLiteral("0%"));
    QStringList expected;
    // Built from the service's own table, so a tool added there needs no change here.
    for (const SystemSetupService::ToolPackage &tool : SystemSetupService::toolPackages())
        expected.append(tool.command == QLatin1String("wmctrl") ? QStringLiteral("installing")
                                                                 : QStringLiteral("skipped"));
    QCOMPARE(statuses(again.tools()), expected);
    again.installAndContinue(); // nothing more to start

    m_system->release(QStringLiteral("wmctrl"));
    // The end reaches the second screen although the first one started the run.
    QTRY_COMPARE(again.phase(), SystemSetupService::Phase::done);
    QCOMPARE(again.percentText(), QStringLiteral("100%"));
    QCOMPARE(checks, 1);
    QCOMPARE(m_system->installs(), QStringList{QStringLiteral("wmctrl")});
    QCOMPARE(m_scans->load(), 1);
}

void TestSystemSetupScreen::returningAfterARunStartsOver()
{
    auto service = makeService(false);
    {
        SystemSetupScreenController first;
        first.setService(service.get());
        first.setActive(true);
        // The run has to be over before the screen goes; otherwise the next one would join it
        // instead of starting afresh.
        QTRY_COMPARE(first.phase(), SystemSetupService::Phase::done);
    }

    // A finished run is not shown again: the new screen starts at the
    // beginning and, without a package manager, checks again by itself.
    SystemSetupScreenController again;
    again.setService(service.get());
    // Setting a service that has finished does not bring back its result: the new screen is idle
    // until it is made active.
    QCOMPARE(again.phase(), SystemSetupService::Phase::idle);
    QCOMPARE(again.percentText(), QStringLiteral("0%"));
    QVERIFY(!again.showsAppRow());
    QVERIFY(!again.showsInstallerNotice());
    again.setActive(true);
    QTRY_VERIFY(again.hasStarted());
    QTRY_COMPARE(again.phase(), SystemSetupService::Phase::done);
    // One scan for each of the two runs; the second does not reuse the apps found by the first.
    QCOMPARE(m_scans->load(), 2);
}

void TestSystemSetupScreen::labels_data()
{
    QTest::addColumn<double>("progress");
    QTest::addColumn<QString>("percent");
    QTest::newRow("nothing") << 0.0 << QStringLiteral("0%");
    QTest::newRow("a third") << 1.0 / 3.0 << QStringLiteral("33%");
    // 2/3 is 66.67 percent; rounding would give 67%.
    QTest::newRow("two thirds, cut not rounded") << 2.0 / 3.0 << QStringLiteral("66%");
    // 0.6 has no exact binary form, and a product just under 60 would be cut to 59%. This row
    // holds the result at 60%.
    QTest::newRow("three fifths") << 3.0 / 5.0 << QStringLiteral("60%");
    QTest::newRow("all") << 1.0 << QStringLiteral("100%");
}

void TestSystemSetupScreen::labels()
{
    QFETCH(double, progress);
    QFETCH(QString, percent);
    // Called on the class with a number, so the cut can be tested without a service or a run.
    QCOMPARE(SystemSetupScreenController::percentText(progress), percent);
}

QTEST_GUILESS_MAIN(TestSystemSetupScreen)
#include "tst_systemsetupscreen.moc"
