// The first run of the real build/orvel on the rig, driven as a user drives
// it: clicks and typed keys on its window, the fake cloud behind it, the
// rig's keyring as the keychain. A fresh profile opens on the welcome; the
// welcome, the key screen and the shortcut tutorial leave the cleaned Groq key
// in the keychain and nowhere in the settings file; the whole onboarding ends
// on the record screen with the push-to-talk shortcut working; a refused key
// is skipped and a dictation then says the key is missing.
#include "../app/X11Probe.h"
#include "DictatingUser.h"
#include "FakeCloudServer.h"
#include "OrvelProcess.h"
#include "Platform/KeychainSecretStore.h"
#include "Platform/SyntheticInput.h"
#include "RezFixtures.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int kTimeout = 30000;
const QString kModels = QStringLiteral("GET /groq/openai/v1/models");
const QString kGroqKey = QStringLiteral("gsk_rig_first_run_key");
const QString kListening = QStringLiteral("[Setup] isListening=1");
const QString kReleaseToSubmit = QStringLiteral("[RecordingCoordinator] release\u2192submit");

// Where the controls sit in the window (its default size, 1100 x 720),
// measured from its bottom edge where they are placed there.
const QPointF kProviderCard(550, -74);  // the welcome's engine card
const QPointF kKeyField(550, 547);      // the key screen's text field
const QPointF kTutorialSkip(62, -49);   // the set-shortcut phase's "Skip"
const QPointF kBottomButton(550, -49);  // "Next", "Continue"
const QPointF kKeySkip(550, -36);       // the key screen's "Skip for now"

} // namespace

class TestOnboardingRig : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void firstRunStoresTheKeyInTheKeychainOnly();
    void heldPracticeWithAutoRepeatShowsTheWords();
    void wholeOnboardingEndsInAWorkingDictation();
    void refusedKeyIsSkippedAndDictationSaysSo();

private:
    // Starts Orvel on a fresh profile and waits for its window.
    void startFresh();
    void click(QPointF where);
    // Clicks until `done` holds: a screen still moving in may miss a click.
    bool clickUntil(QPointF where, const std::function<bool()> &done);
    // The stored step, read afresh from the settings file; -1 when none.
    int storedStep() const;
    QVariant storedValue(const QString &key) const;
    // Starts Orvel fresh, clicks the engine card and types the key into the
    // key screen.
    void walkToTheTutorial();

    FakeCloudServer m_cloud;
    OrvelProcess m_orvel;
    QRect m_window;
};

void TestOnboardingRig::initTestCase()
{
    QVERIFY2(OrvelProcess::hasFullRig(), "run through tests/rig/with-rig --display --audio --keyring");
    QVERIFY(SyntheticInput::shared().isAvailable());
    QVERIFY(m_cloud.start());
}

void TestOnboardingRig::init()
{
    // A first run finds no key in the keychain.
    KeychainSecretStore keychain;
    std::optional<SecretStore::Result> removed;
    keychain.write(QStringLiteral("groqKey"), QString(), [&](const SecretStore::Result &result) { removed = result; });
    QTRY_VERIFY_WITH_TIMEOUT(removed.has_value(), kTimeout);
    QCOMPARE(keychain.read(QStringLiteral("groqKey")).status, SecretStore::Status::notFound);
}

void TestOnboardingRig::cleanup()
{
    m_orvel.stopAfterTest();
    m_cloud.reset();
}

void TestOnboardingRig::startFresh()
{
    QString error;
    QVERIFY2(m_orvel.start(m_cloud.exportEnvironment(), &error, {}, OrvelProcess::Profile::fresh),
             qPrintable(error + '\n' + m_orvel.output()));
    std::optional<X11Probe::WindowInfo> info;
    QTRY_VERIFY_WITH_TIMEOUT((info = X11Probe::findWindow(m_orvel.processId(), QStringLiteral("Orvel")))
                                 && info->viewable,
                             kTimeout);
    m_window = info->geometry;
    QCOMPARE(m_window.size(), QSize(1100, 720));
}

void TestOnboardingRig::click(QPointF where)
{
    if (where.y() < 0)
        where.ry() += m_window.height();
    QVERIFY(SyntheticInput::shared().click(m_window.topLeft() + where, SyntheticInput::MouseButton::left, 1));
}

bool TestOnboardingRig::clickUntil(QPointF where, const std::function<bool()> &done)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        click(where);
        if (QTest::qWaitFor(done, 1000))
            return true;
    }
    return false;
}

QVariant TestOnboardingRig::storedValue(const QString &key) const
{
    QSettings settings(m_orvel.settingsPath(), QSettings::IniFormat);
    return settings.value(key);
}

int TestOnboardingRig::storedStep() const
{
    const QVariant step = storedValue(QStringLiteral("onboardingStep"));
    return step.isValid() ? step.toInt() : -1;
}

void TestOnboardingRig::walkToTheTutorial()
{
    startFresh();
    if (QTest::currentTestFailed())
        return;
    // A first run opens on the welcome: nothing stored, and its engine card
    // is where the click lands.
    QCOMPARE(storedStep(), -1);
    QVERIFY(!storedValue(QStringLiteral("hasCompletedOnboarding")).toBool());
    // No key stored yet: the key screen.
    QVERIFY(clickUntil(kProviderCard, [this] { return storedStep() == 1; }));

    click(kKeyField);
    // Pasted with white space around it; Return validates.
    QVERIFY(SyntheticInput::shared().typeText(QStringLiteral("  ") + kGroqKey + QStringLiteral(" \n"),
                                               std::chrono::milliseconds(10)));
    QVERIFY(m_cloud.waitForRequests(kModels, 1, kTimeout));
    QCOMPARE(m_cloud.requests(kModels).constFirst().header("authorization"), "Bearer " + kGroqKey.toUtf8());
    QTRY_COMPARE_WITH_TIMEOUT(storedStep(), 2, kTimeout);
}

void TestOnboardingRig::firstRunStoresTheKeyInTheKeychainOnly()
{
    walkToTheTutorial();
    if (QTest::currentTestFailed())
        return;

    // The keychain's write may still be on its way.
    KeychainSecretStore keychain;
    QTRY_COMPARE_WITH_TIMEOUT(keychain.read(QStringLiteral("groqKey")).value, kGroqKey, kTimeout);
    QFile settings(m_orvel.settingsPath());
    QVERIFY(settings.open(QIODevice::ReadOnly));
    const QByteArray content = settings.readAll();
    QVERIFY(!content.contains(kGroqKey.toUtf8()));
    QVERIFY(!content.contains("gsk_"));
    QVERIFY(!storedValue(QStringLiteral("hasCompletedOnboarding")).toBool());
}

// A desktop repeats a held key (a release and a press every few hundredths
// of a second after the first 0.66 s): the practice hold lasts as long as
// the user holds the keys, and the words spoken meanwhile are shown.
void TestOnboardingRig::heldPracticeWithAutoRepeatShowsTheWords()
{
    QVERIFY(UserKeyboard::turnAutoRepeatOn());

    const QString words = QStringLiteral("Practice words came through.");
    m_cloud.setReply(RezFixtures::groqRoute, FakeReply::json(R"({"text":"Practice words came through."})"));
    walkToTheTutorial();
    if (QTest::currentTestFailed())
        return;
    QTemporaryDir speechDir;
    QString error;
    const RezFixtures::Utterance speech = RezFixtures::speak(speechDir.path(), 2.5, 0.3, &error);
    QVERIFY2(!speech.samples.isEmpty(), qPrintable(error));
    DictatingUser user;
    QVERIFY(user.isReady());
    // "Next" without a new shortcut leads to the practice; a screen still
    // moving in may miss the click.
    const QString started = QStringLiteral("[Onboarding] Practice hold started");
    bool holding = false;
    for (int attempt = 0; attempt < 5 && !holding; ++attempt) {
        click(kBottomButton);
        user.holdPushToTalk();
        holding = m_orvel.waitForLine(started, 3000);
        if (!holding)
            user.releasePushToTalk();
    }
    QVERIFY(holding);
    const qint64 heldSince = OrvelProcess::nowMs();
    const bool spoken = user.speak(speech.wavPath, &error);
    OrvelProcess::serveUntil([&] { return OrvelProcess::nowMs() - heldSince >= 3000; }, 10000);
    user.releasePushToTalk();
    QVERIFY2(spoken, qPrintable(error));

    const QString ended = QStringLiteral("[Onboarding] Practice hold ended after ");
    QVERIFY(m_orvel.waitForLine(ended, kTimeout));
    // The hold lasted until the release, not cut short by the first repeat.
    const QString last = m_orvel.matching(ended).constLast().text;
    const double seconds = last.section(ended, 1).section(QLatin1Char(' '), 0, 0).toDouble();
    QVERIFY2(seconds >= 2.5, qPrintable(last));
    QVERIFY(m_orvel.waitForLine(QStringLiteral("[Onboarding] Practice passed, words shown: '%1'").arg(words), kTimeout));
}

void TestOnboardingRig::wholeOnboardingEndsInAWorkingDictation()
{
    walkToTheTutorial();
    if (QTest::currentTestFailed())
        return;
    // No shortcut works before the onboarding is complete.
    QVERIFY(m_orvel.matching(kListening).isEmpty());

    QVERIFY(clickUntil(kTutorialSkip, [this] { return storedStep() == 3; }));
    QVERIFY(clickUntil(kBottomButton, [this] { return storedStep() == 4; }));
    // No pkexec on the rig, so nothing can be installed from here: the setup
    // checks the tools and lists the applications by itself.
    QTRY_VERIFY_WITH_TIMEOUT(storedValue(QStringLiteral("hasCompletedSystemSetup")).toBool(), kTimeout);
    QVERIFY(clickUntil(kBottomButton, [this] { return storedValue(QStringLiteral("hasCompletedOnboarding")).toBool(); }));
    QCOMPARE(storedStep(), 4);
    QVERIFY(m_orvel.waitForLine(kListening, kTimeout));

    // A dictation with the default shortcut, the key from the onboarding.
    m_cloud.setReply(RezFixtures::groqRoute,
                     FakeReply::json(R"({"text":"Onboarding is done and dictation works."})"));
    QTemporaryDir speechDir;
    QString error;
    const RezFixtures::Utterance speech = RezFixtures::speak(speechDir.path(), 2, 0.3, &error);
    QVERIFY2(!speech.samples.isEmpty(), qPrintable(error));
    DictatingUser user;
    QVERIFY(user.isReady());
    user.holdPushToTalk();
    const bool spoken = user.speak(speech.wavPath, &error);
    user.releasePushToTalk();
    QVERIFY2(spoken, qPrintable(error));
    QVERIFY(m_orvel.waitForLine(kReleaseToSubmit, kTimeout));
    QVERIFY(m_cloud.waitForRequests(RezFixtures::groqRoute, 1, kTimeout));
    QCOMPARE(m_cloud.requests(RezFixtures::groqRoute).constFirst().header("authorization"),
             "Bearer " + kGroqKey.toUtf8());
    std::optional<QList<OrvelProcess::StoredTranscript>> stored;
    QTRY_VERIFY_WITH_TIMEOUT((stored = m_orvel.storedTranscripts(&error)) && stored->size() == 1, kTimeout);
    QCOMPARE(stored->constFirst().text, QStringLiteral("Onboarding is done and dictation works."));
}

// The service refuses the key: the key screen says so and "Skip for now"
// goes on; the onboarding completes with no key, and the push-to-talk
// shortcut then says the key is missing instead of recording.
void TestOnboardingRig::refusedKeyIsSkippedAndDictationSaysSo()
{
    m_cloud.setRefusal(401);
    startFresh();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(clickUntil(kProviderCard, [this] { return storedStep() == 1; }));
    click(kKeyField);
    QVERIFY(SyntheticInput::shared().typeText(kGroqKey + QStringLiteral("\n"), std::chrono::milliseconds(10)));
    QVERIFY(m_cloud.waitForRequests(kModels, 1, kTimeout));
    // Refused (the keychain stays empty, below): the user skips the key.
    QVERIFY(clickUntil(kKeySkip, [this] { return storedStep() == 2; }));

    QVERIFY(clickUntil(kTutorialSkip, [this] { return storedStep() == 3; }));
    QVERIFY(clickUntil(kBottomButton, [this] { return storedStep() == 4; }));
    QTRY_VERIFY_WITH_TIMEOUT(storedValue(QStringLiteral("hasCompletedSystemSetup")).toBool(), kTimeout);
    QVERIFY(clickUntil(kBottomButton, [this] { return storedValue(QStringLiteral("hasCompletedOnboarding")).toBool(); }));
    QVERIFY(m_orvel.waitForLine(kListening, kTimeout));
    KeychainSecretStore keychain;
    QCOMPARE(keychain.read(QStringLiteral("groqKey")).status, SecretStore::Status::notFound);

    DictatingUser user;
    QVERIFY(user.isReady());
    user.holdPushToTalk();
    const bool refused = m_orvel.waitForLine(QStringLiteral("[RecordingCoordinator] No API key"), kTimeout);
    user.releasePushToTalk();
    QVERIFY(refused);
    // Nothing was recorded or sent.
    QVERIFY(m_orvel.matching(kReleaseToSubmit).isEmpty());
    QCOMPARE(m_cloud.requestCount(RezFixtures::groqRoute), 0);
}

QTEST_GUILESS_MAIN(TestOnboardingRig)
#include "tst_onboarding_rig.moc"
