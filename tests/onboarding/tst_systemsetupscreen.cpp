// The system setup step over a setup service with a fake Homebrew: what the
// screen shows through a run, what it starts by itself and what it leaves to
// the user, and that a returning screen joins the run under way.
#include "FakeHomebrew.h"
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

const QStringList foundApps{QStringLiteral("Firefox"), QStringLiteral("GIMP"), QStringLiteral("Inkscape")};

// Every distinct value a text takes, in order.
struct Trail {
    QStringList values;
    void note(const QString &value)
    {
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
    FakeHomebrew m_brew;
    QString m_noBrewFolder;
    std::shared_ptr<std::atomic<int>> m_scans = std::make_shared<std::atomic<int>>(0);

    std::unique_ptr<SystemSetupService> makeService(bool withBrew) const
    {
        SystemSetupService::Options options;
        options.brewFolders = {withBrew ? m_brew.folder() : m_noBrewFolder};
        options.scanApplications = [scans = m_scans] {
            ++*scans;
            return foundApps;
        };
        return std::make_unique<SystemSetupService>(options);
    }
    static QStringList statuses(SetupToolListModel *tools)
    {
        QStringList result;
        for (const SetupTool &tool : tools->tools())
            result.append(SetupTool::statusName(tool.status));
        return result;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_brew.isValid());
        m_noBrewFolder = m_dir.filePath(QStringLiteral("empty"));
        QVERIFY(QDir().mkpath(m_noBrewFolder));
        // No real Homebrew can answer.
        qputenv("PATH", "/usr/bin:/bin");
    }

    void init()
    {
        m_brew.reset();
        *m_scans = 0;
    }

    void withoutHomebrewItRunsByItself();
    void withHomebrewItWaitsForTheUser();
    void installProgress_data();
    void installProgress();
    void skipRunsNothing();
    void returningJoinsTheRunUnderWay();
    void returningAfterARunStartsOver();
    void labels_data();
    void labels();
};

void TestSystemSetupScreen::withoutHomebrewItRunsByItself()
{
    auto service = makeService(false);
    SystemSetupScreenController screen;
    screen.setService(service.get());
    QCOMPARE(screen.phaseLabel(), QStringLiteral("Ready to install"));
    QCOMPARE(screen.percentText(), QStringLiteral("0%"));
    QCOMPARE(screen.subtitle(),
             QStringLiteral("Installing tools for voice commands — brightness, dock, bluetooth, and more."));

    Trail labels, percents, steps, subtitles;
    connect(&screen, &SystemSetupScreenController::changed, this, [&] {
        labels.note(screen.phaseLabel());
        percents.note(screen.percentText());
        steps.note(screen.currentToolName());
        subtitles.note(screen.subtitle());
        if (screen.phase() == SystemSetupService::Phase::discoveringApps) {
            QVERIFY(screen.showsAppRow());
            QCOMPARE(screen.appRowDetail(), QStringLiteral("Scanning installed applications..."));
            QVERIFY(!screen.showsHomebrewNotice());
        }
    });
    screen.setActive(true);
    QTRY_COMPARE(screen.phase(), SystemSetupService::Phase::done);

    QCOMPARE(labels.values, (QStringList{"Ready to install", "Checking Homebrew...", "Discovering apps...",
                                         "Setup complete"}));
    QCOMPARE(percents.values, (QStringList{"0%", "50%", "100%"}));
    QCOMPARE(steps.values, (QStringList{"", "Scanning applications...", ""}));
    QCOMPARE(subtitles.values.last(),
             QStringLiteral("Discovering apps on this computer. Homebrew tools can be installed later from settings."));
    QVERIFY(screen.showsHomebrewNotice());
    QVERIFY(screen.showsAppRow());
    QCOMPARE(screen.appRowDetail(), QStringLiteral("Found 3 apps on this computer"));
    QCOMPARE(screen.tools()->rowCount(), 0);
    QCOMPARE(SystemSetupService::cachedApps(), foundApps);

    // A later appearance of the same screen starts nothing.
    screen.setActive(false);
    screen.setActive(true);
    QCOMPARE(screen.phase(), SystemSetupService::Phase::done);
    QVERIFY(!service->isRunning());
    QCOMPARE(m_scans->load(), 1);
}

void TestSystemSetupScreen::withHomebrewItWaitsForTheUser()
{
    auto service = makeService(true);
    SystemSetupScreenController screen;
    screen.setService(service.get());
    screen.setActive(true);
    QTRY_VERIFY(screen.didPreflightCheck());

    // Homebrew found: nothing starts until the user says so.
    QVERIFY(!screen.hasStarted());
    QVERIFY(!service->isRunning());
    QCOMPARE(screen.phase(), SystemSetupService::Phase::idle);
    QCOMPARE(screen.phaseLabel(), QStringLiteral("Ready to install"));
    QCOMPARE(screen.tools(), nullptr);
    QCOMPARE(screen.subtitle(),
             QStringLiteral("Installing tools for voice commands — brightness, dock, bluetooth, and more."));
    QVERIFY(!screen.showsAppRow());
    QCOMPARE(m_scans->load(), 0);
    QVERIFY(m_brew.installs().isEmpty());

    // A double press starts one run.
    screen.installAndContinue();
    screen.installAndContinue();
    QTRY_COMPARE(screen.phase(), SystemSetupService::Phase::done);
    QCOMPARE(m_brew.installs(), (QStringList{"brightness", "dockutil", "blueutil", "switchaudio-osx"}));
    QCOMPARE(m_scans->load(), 1);
    QVERIFY(!screen.showsHomebrewNotice());
    QCOMPARE(screen.appRowDetail(), QStringLiteral("Found 3 apps on this computer"));
}

void TestSystemSetupScreen::installProgress_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QStringList>("expectedPercents");
    QTest::addColumn<QStringList>("expectedSteps");
    QTest::addColumn<QStringList>("expectedStatuses");

    QTest::newRow("four to install")
        << QStringList() << QString() << QStringList{"0%", "20%", "40%", "60%", "80%", "100%"}
        << QStringList{"", "Brightness CLI", "Dockutil", "Blueutil", "SwitchAudioSource", "Scanning applications...", ""}
        << QStringList{"installed", "installed", "installed", "installed"};
    QTest::newRow("two there, two to install")
        << QStringList{"brightness", "dockutil"} << QString() << QStringList{"0%", "33%", "66%", "100%"}
        << QStringList{"", "Blueutil", "SwitchAudioSource", "Scanning applications...", ""}
        << QStringList{"skipped", "skipped", "installed", "installed"};
    QTest::newRow("all four there")
        << QStringList{"brightness", "dockutil", "blueutil", "switchaudio-osx"} << QString()
        << QStringList{"0%", "100%"} << QStringList{"", "Scanning applications...", ""}
        << QStringList{"skipped", "skipped", "skipped", "skipped"};
    QTest::newRow("a failed install, the run goes on")
        << QStringList{"brightness"} << QStringLiteral("dockutil") << QStringList{"0%", "25%", "50%", "75%", "100%"}
        << QStringList{"", "Dockutil", "Blueutil", "SwitchAudioSource", "Scanning applications...", ""}
        << QStringList{"skipped", "failed", "installed", "installed"};
}

void TestSystemSetupScreen::installProgress()
{
    QFETCH(QStringList, installed);
    QFETCH(QString, failing);
    QFETCH(QStringList, expectedPercents);
    QFETCH(QStringList, expectedSteps);
    QFETCH(QStringList, expectedStatuses);
    m_brew.setInstalled(installed);
    if (!failing.isEmpty())
        m_brew.setBehaviour(failing, FakeHomebrew::Behaviour::fail);

    auto service = makeService(true);
    SystemSetupScreenController screen;
    screen.setService(service.get());
    screen.setActive(true);
    QTRY_VERIFY(screen.didPreflightCheck());

    Trail percents, steps, labels;
    connect(&screen, &SystemSetupScreenController::changed, this, [&] {
        percents.note(screen.percentText());
        steps.note(screen.currentToolName());
        labels.note(screen.phaseLabel());
    });
    screen.installAndContinue();
    QTRY_COMPARE(screen.phase(), SystemSetupService::Phase::done);

    QCOMPARE(labels.values, (QStringList{"Ready to install", "Checking Homebrew...", "Installing tools...",
                                         "Discovering apps...", "Setup complete"}));
    QCOMPARE(percents.values, expectedPercents);
    QCOMPARE(steps.values, expectedSteps);
    QCOMPARE(statuses(screen.tools()), expectedStatuses);
    for (const SetupTool &tool : screen.tools()->tools())
        QCOMPARE(tool.message, tool.id == failing ? QStringLiteral("Install failed") : QString());
    QCOMPARE(screen.appRowDetail(), QStringLiteral("Found 3 apps on this computer"));
}

void TestSystemSetupScreen::skipRunsNothing()
{
    StateFixture fixture;
    AppState *state = fixture.make();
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
    QCOMPARE(state->onboardingStep(), OnboardingStep::systemSetup);
    QCOMPARE(service->phase(), SystemSetupService::Phase::idle);
    QCOMPARE(m_scans->load(), 0);
    QVERIFY(m_brew.installs().isEmpty());
}

void TestSystemSetupScreen::returningJoinsTheRunUnderWay()
{
    m_brew.setInstalled({"brightness", "blueutil", "switchaudio-osx"});
    m_brew.hold(QStringLiteral("dockutil"));
    auto service = makeService(true);
    int checks = 0;
    connect(service.get(), &SystemSetupService::phaseChanged, this, [&] {
        if (service->phase() == SystemSetupService::Phase::checkingBrew)
            ++checks;
    });

    {
        SystemSetupScreenController first;
        first.setService(service.get());
        first.setActive(true);
        QTRY_VERIFY(first.didPreflightCheck());
        first.installAndContinue();
        QTRY_COMPARE(first.currentToolName(), QStringLiteral("Dockutil"));
    } // back to the permissions step while Dockutil installs

    SystemSetupScreenController again;
    again.setService(service.get());
    again.setActive(true);
    QVERIFY(again.hasStarted());
    QCOMPARE(again.phase(), SystemSetupService::Phase::installingTools);
    QCOMPARE(again.phaseLabel(), QStringLiteral("Installing tools..."));
    QCOMPARE(again.currentToolName(), QStringLiteral("Dockutil"));
    QCOMPARE(again.percentText(), QStringLiteral("0%"));
    QCOMPARE(statuses(again.tools()), (QStringList{"skipped", "installing", "skipped", "skipped"}));
    again.installAndContinue(); // nothing more to start

    m_brew.release(QStringLiteral("dockutil"));
    QTRY_COMPARE(again.phase(), SystemSetupService::Phase::done);
    QCOMPARE(again.percentText(), QStringLiteral("100%"));
    QCOMPARE(checks, 1);
    QCOMPARE(m_brew.installs(), QStringList{QStringLiteral("dockutil")});
    QCOMPARE(m_scans->load(), 1);
}

void TestSystemSetupScreen::returningAfterARunStartsOver()
{
    auto service = makeService(false);
    {
        SystemSetupScreenController first;
        first.setService(service.get());
        first.setActive(true);
        QTRY_COMPARE(first.phase(), SystemSetupService::Phase::done);
    }

    // A finished run is not shown again: the new screen starts at the
    // beginning and, without Homebrew, scans again by itself.
    SystemSetupScreenController again;
    again.setService(service.get());
    QCOMPARE(again.phase(), SystemSetupService::Phase::idle);
    QCOMPARE(again.percentText(), QStringLiteral("0%"));
    QVERIFY(!again.showsAppRow());
    QVERIFY(!again.showsHomebrewNotice());
    again.setActive(true);
    QTRY_VERIFY(again.hasStarted());
    QTRY_COMPARE(again.phase(), SystemSetupService::Phase::done);
    QCOMPARE(m_scans->load(), 2);
}

void TestSystemSetupScreen::labels_data()
{
    QTest::addColumn<double>("progress");
    QTest::addColumn<QString>("percent");
    QTest::newRow("nothing") << 0.0 << QStringLiteral("0%");
    QTest::newRow("a third") << 1.0 / 3.0 << QStringLiteral("33%");
    QTest::newRow("two thirds, cut not rounded") << 2.0 / 3.0 << QStringLiteral("66%");
    QTest::newRow("three fifths") << 3.0 / 5.0 << QStringLiteral("60%");
    QTest::newRow("all") << 1.0 << QStringLiteral("100%");
}

void TestSystemSetupScreen::labels()
{
    QFETCH(double, progress);
    QFETCH(QString, percent);
    QCOMPARE(SystemSetupScreenController::percentText(progress), percent);
}

QTEST_GUILESS_MAIN(TestSystemSetupScreen)
#include "tst_systemsetupscreen.moc"
