// The onboarding's key screen against the fake Groq service: the check's
// request, the outcome of every kind of answer, the cleaning of pasted keys,
// the button's state, and a check that outlives its screen.
#include "FakeCloudServer.h"
#include "StateFixture.h"
#include "Views/Onboarding/ApiKeyScreenController.h"
#include "Views/Onboarding/OnboardingFlowController.h"

#include <QtTest>

// Lets a FakeReply travel through QVariant, which the test table's columns are built on. The macro
// specialises a template and so has to stand outside any namespace.
Q_DECLARE_METATYPE(FakeReply)

namespace {
// The fake server files answers and recorded requests under method and path, so the same text
// serves to queue an answer and to count requests.
const QString kModels = QStringLiteral("GET /groq/openai/v1/models");
} // namespace

// The fake server is shared by the whole run, while each test builds its own StateFixture, so
// stored keys and the onboarding step start fresh. The checks are asynchronous: the QTRY macros
// keep the event loop running until the answer has been handled.
class TestApiKeyScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void acceptedKeyIsStoredCleanAndTheFlowMovesOn();
    void refusedOrFailedCheckShowsItsMessageAndStoresNothing_data();
    void refusedOrFailedCheckShowsItsMessageAndStoresNothing();
    void buttonNeedsAKeyAndIsOffDuringACheck_data();
    void buttonNeedsAKeyAndIsOffDuringACheck();
    void keyWithAControlCharacterIsRefusedBeforeAnyRequest();
    void messageStaysWhileEditingAndClearsAtTheNextCheck();
    void checkThatSucceedsAfterGoingBackStillStoresTheKey();
    void titleAndConsoleFollowTheEngine();

private:
    FakeCloudServer m_cloud;
};

void TestApiKeyScreen::initTestCase()
{
    QVERIFY(m_cloud.start());
    m_cloud.exportEnvironment();
}

// Runs before each test and before each table row. Without it, request counts would add up, and an
// answer queued but not used would reach the next check.
void TestApiKeyScreen::init()
{
    m_cloud.reset();
}

void TestApiKeyScreen::acceptedKeyIsStoredCleanAndTheFlowMovesOn()
{
    StateFixture fixture;
    AppState *state = fixture.make();
    state->setOnboardingStep(OnboardingStep::apiKey);
    ApiKeyScreenController screen;
    screen.setAppState(state);

    // Blanks and a line break around the key, as a paste may bring along; they must be gone from
    // the stored key and from the request header.
    screen.setKeyInput(QStringLiteral("  gsk_pasted_key \r\n"));
    screen.validateAndContinue();
    // validateAndContinue() returns while the check is still running, so this state can be seen
    // before any answer is handled.
    QVERIFY(screen.isValidating());
    QVERIFY(!screen.canValidate());

    QTRY_COMPARE(state->onboardingStep(), OnboardingStep::shortcut);
    QVERIFY(!screen.isValidating());
    QVERIFY(screen.validationError().isEmpty());
    QCOMPARE(state->groqKey(), QStringLiteral("gsk_pasted_key"));
    // Waits as well, because the write to the secret store may come later than the change in
    // AppState.
    QTRY_COMPARE(fixture.secrets.items.value(QStringLiteral("groqKey")), QStringLiteral("gsk_pasted_key"));
    // In the keychain only, never in the settings file.
    QVERIFY(!fixture.settings->contains(QStringLiteral("groqKey")));

    const auto requests = m_cloud.requests(kModels);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().header("authorization"), QByteArray("Bearer gsk_pasted_key"));
    QVERIFY(requests.first().body.isEmpty());
}

// 400, 401 and 403 count as a refused key; the other codes are reported as a server error with
// their number, so that a good key is not blamed.
void TestApiKeyScreen::refusedOrFailedCheckShowsItsMessageAndStoresNothing_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<QString>("message");

    QTest::newRow("400") << FakeReply::json("{}", 400) << 10000
                         << "Invalid API key. Please check and try again.";
    QTest::newRow("401") << FakeReply::json(R"({"error":{"message":"Invalid API Key"}})", 401) << 10000
                         << "Invalid API key. Please check and try again.";
    QTest::newRow("403") << FakeReply::json("{}", 403) << 10000
                         << "Invalid API key. Please check and try again.";
    QTest::newRow("402 is no refused key") << FakeReply::json("{}", 402) << 10000
                                           << "Server error (402). Try again later.";
    QTest::newRow("429") << FakeReply::json("{}", 429) << 10000 << "Server error (429). Try again later.";
    QTest::newRow("500") << FakeReply::json("oops", 500) << 10000 << "Server error (500). Try again later.";
    // The answer takes 3000 ms and the limit is 300 ms, so the time limit ends the check first.
    FakeReply slow = FakeReply::json("{}", 200);
    slow.delayMs = 3000;
    QTest::newRow("no answer in time") << slow << 300 << "The request timed out.";
}

void TestApiKeyScreen::refusedOrFailedCheckShowsItsMessageAndStoresNothing()
{
    QFETCH(FakeReply, reply);
    QFETCH(int, timeoutMs);
    QFETCH(QString, message);

    StateFixture fixture;
    // Put in before make(), so the state starts with an earlier key and the test can tell "left
    // alone" from "emptied".
    fixture.secrets.items.insert(QStringLiteral("groqKey"), QStringLiteral("gsk_earlier"));
    AppState *state = fixture.make();
    state->setOnboardingStep(OnboardingStep::apiKey);
    ApiKeyScreenController screen;
    screen.setAppState(state);
    screen.setTimeout(std::chrono::milliseconds(timeoutMs));
    m_cloud.enqueueReply(kModels, reply);

    screen.setKeyInput(QStringLiteral("gsk_wrong"));
    screen.validateAndContinue();
    // Waits 8 seconds, less than the 10-second limit of most rows, so a check that hangs fails
    // here instead of ending in a timeout message.
    QTRY_VERIFY_WITH_TIMEOUT(!screen.isValidating(), 8000);

    QCOMPARE(screen.validationError(), message);
    // After a failure the button is on again, so the user can retry without typing the key anew.
    QVERIFY(screen.canValidate());
    QCOMPARE(state->groqKey(), QStringLiteral("gsk_earlier"));
    // Counts writes instead of comparing the stored value, which would miss the same key being
    // written again.
    QCOMPARE(fixture.secrets.writes, 0);
    QCOMPARE(state->onboardingStep(), OnboardingStep::apiKey);
}

void TestApiKeyScreen::buttonNeedsAKeyAndIsOffDuringACheck_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("empty") << QString() << false;
    QTest::newRow("spaces") << QStringLiteral("     ") << false;
    QTest::newRow("spaces, tabs and line breaks") << QStringLiteral(" \t\n\r\n ") << false;
    QTest::newRow("a key") << QStringLiteral("gsk_x") << true;
    QTest::newRow("a key with spaces") << QStringLiteral("  gsk_x  ") << true;
}

void TestApiKeyScreen::buttonNeedsAKeyAndIsOffDuringACheck()
{
    QFETCH(QString, input);
    QFETCH(bool, enabled);

    StateFixture fixture;
    AppState *state = fixture.make();
    ApiKeyScreenController screen;
    screen.setAppState(state);
    screen.setKeyInput(input);
    QCOMPARE(screen.canValidate(), enabled);

    // Called even where the button is off: the controller itself has to refuse blank input, not
    // just the button.
    screen.validateAndContinue();
    QCOMPARE(screen.isValidating(), enabled);
    if (!enabled) {
        // Gives a request sent by mistake time to arrive; checking at once would pass too early.
        QTest::qWait(50);
        QCOMPARE(m_cloud.requestCount(kModels), 0);
        return;
    }
    // While the check runs a second one cannot start.
    QVERIFY(!screen.canValidate());
    // Must be ignored while the first check runs; the count of 1 below proves it.
    screen.validateAndContinue();
    QTRY_VERIFY(!screen.isValidating());
    QCOMPARE(m_cloud.requestCount(kModels), 1);
}

void TestApiKeyScreen::keyWithAControlCharacterIsRefusedBeforeAnyRequest()
{
    StateFixture fixture;
    AppState *state = fixture.make();
    state->setOnboardingStep(OnboardingStep::apiKey);
    ApiKeyScreenController screen;
    screen.setAppState(state);

    // Trimming works on the ends only, so this line break stays inside the key. In the
    // Authorization header it would end the line and turn "X-Other: 1" into a header of its own.
    screen.setKeyInput(QStringLiteral("gsk_abc\r\nX-Other: 1"));
    // The button asks only for input that is not blank; the control character is found when the
    // check starts.
    QVERIFY(screen.canValidate());
    screen.validateAndContinue();

    QVERIFY(!screen.isValidating());
    QVERIFY(!screen.validationError().isEmpty());
    // The message must not repeat any of the key, as it is shown on screen.
    QVERIFY(!screen.validationError().contains(QStringLiteral("gsk")));
    QTest::qWait(50);
    QCOMPARE(m_cloud.requestCount(kModels), 0);
    QVERIFY(state->groqKey().isEmpty());
    QCOMPARE(state->onboardingStep(), OnboardingStep::apiKey);
}

void TestApiKeyScreen::messageStaysWhileEditingAndClearsAtTheNextCheck()
{
    StateFixture fixture;
    AppState *state = fixture.make();
    ApiKeyScreenController screen;
    screen.setAppState(state);
    // Queued answers are used in order: the first check gets the 401, the second the delayed 200.
    m_cloud.enqueueReply(kModels, FakeReply::json("{}", 401));
    FakeReply slowOk = FakeReply::json("{}", 200);
    slowOk.delayMs = 300;
    m_cloud.enqueueReply(kModels, slowOk);

    screen.setKeyInput(QStringLiteral("gsk_first"));
    screen.validateAndContinue();
    QTRY_VERIFY(!screen.validationError().isEmpty());
    screen.setKeyInput(QStringLiteral("gsk_second"));
    QVERIFY(!screen.validationError().isEmpty());

    screen.validateAndContinue();
    // No event loop runs between the call and this line, so the message is cleared by starting the
    // check, not by its answer.
    QVERIFY(screen.validationError().isEmpty());
    QTRY_COMPARE(state->groqKey(), QStringLiteral("gsk_second"));
}

void TestApiKeyScreen::checkThatSucceedsAfterGoingBackStillStoresTheKey()
{
    StateFixture fixture;
    AppState *state = fixture.make();
    state->setOnboardingStep(OnboardingStep::apiKey);
    OnboardingFlowController flow;
    flow.setAppState(state);
    FakeReply slowOk = FakeReply::json("{}", 200);
    // Leaves 400 ms to go back and destroy the screen before the answer arrives.
    slowOk.delayMs = 400;
    m_cloud.enqueueReply(kModels, slowOk);

    // Held by pointer so that the test can destroy it in the middle of the check.
    auto screen = std::make_unique<ApiKeyScreenController>();
    screen->setAppState(state);
    screen->setKeyInput(QStringLiteral("gsk_late"));
    screen->validateAndContinue();
    // Makes sure the request has reached the server before the screen goes away; otherwise the
    // test might cover a check that was never sent.
    QVERIFY(m_cloud.waitForRequests(kModels, 1));

    // Back to the welcome: the key screen goes away, its check does not.
    flow.back();
    screen.reset();
    QCOMPARE(flow.screen(), QStringLiteral("welcome"));

    QTRY_COMPARE(state->groqKey(), QStringLiteral("gsk_late"));
    // The late success also moves the flow on, from the welcome past the key screen.
    QCOMPARE(flow.screen(), QStringLiteral("shortcut"));
}

void TestApiKeyScreen::titleAndConsoleFollowTheEngine()
{
    StateFixture fixture;
    ApiKeyScreenController screen;
    screen.setAppState(fixture.make());
    QCOMPARE(screen.providerName(), QStringLiteral("Rez"));
    // The key is a Groq key: the console is named after the service that
    // issues it.
    QCOMPARE(screen.consoleName(), QStringLiteral("Groq"));
    // Checks only that the address is valid, uses https and has a matching host, so its path can
    // change without breaking the test.
    QVERIFY(screen.consoleUrl().isValid());
    QCOMPARE(screen.consoleUrl().scheme(), QStringLiteral("https"));
    QVERIFY(screen.consoleUrl().host().contains(QStringLiteral("groq")));
}

QTEST_GUILESS_MAIN(TestApiKeyScreen)
#include "tst_apikeyscreen.moc"
