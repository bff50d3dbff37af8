// The system setup step over a setup service with a fake Homebrew: what the
// screen shows through a run, what it starts by itself and what it leaves to
// the user, and that a returning screen joins the run under way.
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

// "brew list" prints the file "installed"; "brew install F" logs F, fails
// when "fail-F" exists and, when "hold-F" exists, waits until it is gone.
const char fakeBrew[] = R"(#!/bin/sh
dir=$(dirname "$0")
case "$1" in
list) [ -f "$dir/installed" ] && cat "$dir/installed"; exit 0 ;;
install)
    echo "$2" >> "$dir/installs"
    n=0
    while [ -f "$dir/hold-$2" ] && [ $n -lt 400 ]; do sleep 0.05; n=$((n+1)); done
    [ -f "$dir/fail-$2" ] && exit 1
    exit 0 ;;
esac
exit 1
)";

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
    QString m_brewFolder;
    QString m_noBrewFolder;
    std::shared_ptr<std::atomic<int>> m_scans = std::make_shared<std::atomic<int>>(0);

    QString brewFile(const QString &name) const { return m_brewFolder + u'/' + name; }
    void touch(const QString &name, const QByteArray &content = {}) const
    {
        QFile file(brewFile(name));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    QStringList installs() const
    {
        QFile file(brewFile(QStringLiteral("installs")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    std::unique_ptr<SystemSetupService> makeService(bool withBrew) const
    {
        SystemSetupService::Options options;
        options.brewFolders = {withBrew ? m_brewFolder : m_noBrewFolder};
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
        m_brewFolder = m_dir.filePath(QStringLiteral("brew"));
        m_noBrewFolder = m_dir.filePath(QStringLiteral("empty"));
        QVERIFY(QDir().mkpath(m_brewFolder) && QDir().mkpath(m_noBrewFolder));
        touch(QStringLiteral("brew"), fakeBrew);
        QVERIFY(QFile::setPermissions(brewFile(QStringLiteral("brew")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // No real Homebrew can answer.
        qputenv("PATH", "/usr/bin:/bin");
    }

    void init()
    {
        for (const QString &name : QDir(m_brewFolder).entryList(QDir::Files)) {
            if (name != QLatin1String("brew"))
                QFile::remove(brewFile(name));
        }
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
    QVERIFY(installs().isEmpty());

    // A double press starts one run.
    screen.installAndContinue();
    screen.installAndContinue();
    QTRY_COMPARE(screen.phase(), SystemSetupService::Phase::done);
    QCOMPARE(installs(), (QStringList{"brightness", "dockutil", "blueutil", "switchaudio-osx"}));
    QCOMPARE(m_scans->load(), 1);
    QVERIFY(!screen.showsHomebrewNotice());
    QCOMPARE(screen.appRowDetail(), QStringLiteral("Found 3 apps on this computer"));
}

void TestSystemSetupScreen::installProgress_data()
{
    QTest::addColumn<QByteArray>("installed");
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QStringList>("expectedPercents");
    QTest::addColumn<QStringList>("expectedSteps");
    QTest::addColumn<QStringList>("expectedStatuses");

    QTest::newRow("four to install")
        << QByteArray() << QString() << QStringList{"0%", "20%", "40%", "60%", "80%", "100%"}
        << QStringList{"", "Brightness CLI", "Dockutil", "Blueutil", "SwitchAudioSource", "Scanning applications...", ""}
        << QStringList{"installed", "installed", "installed", "installed"};
    QTest::newRow("two there, two to install")
        << QByteArray("brightness\ndockutil\n") << QString() << QStringList{"0%", "33%", "66%", "100%"}
        << QStringList{"", "Blueutil", "SwitchAudioSource", "Scanning applications...", ""}
        << QStringList{"skipped", "skipped", "installed", "installed"};
    QTest::newRow("all four there")
        << QByteArray("brightness\ndockutil\nblueutil\nswitchaudio-osx\n") << QString()
        << QStringList{"0%", "100%"} << QStringList{"", "Scanning applications...", ""}
        << QStringList{"skipped", "skipped", "skipped", "skipped"};
    QTest::newRow("a failed install, the run goes on")
        << QByteArray("brightness\n") << QStringLiteral("dockutil") << QStringList{"0%", "25%", "50%", "75%", "100%"}
        << QStringList{"", "Dockutil", "Blueutil", "SwitchAudioSource", "Scanning applications...", ""}
        << QStringList{"skipped", "failed", "installed", "installed"};
}

void TestSystemSetupScreen::installProgress()
{
    QFETCH(QByteArray, installed);
    QFETCH(QString, failing);
    QFETCH(QStringList, expectedPercents);
    QFETCH(QStringList, expectedSteps);
    QFETCH(QStringList, expectedStatuses);
    touch(QStringLiteral("installed"), installed);
    if (!failing.isEmpty())
        touch(QStringLiteral("fail-") + failing);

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
    QVERIFY(installs().isEmpty());
}

void TestSystemSetupScreen::returningJoinsTheRunUnderWay()
{
    touch(QStringLiteral("installed"), "brightness\nblueutil\nswitchaudio-osx\n");
    touch(QStringLiteral("hold-dockutil"));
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

    QFile::remove(brewFile(QStringLiteral("hold-dockutil")));
    QTRY_COMPARE(again.phase(), SystemSetupService::Phase::done);
    QCOMPARE(again.percentText(), QStringLiteral("100%"));
    QCOMPARE(checks, 1);
    QCOMPARE(installs(), QStringList{QStringLiteral("dockutil")});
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
