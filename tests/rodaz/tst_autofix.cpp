// The auto-fix client and its three stages against the fake cloud: what is
// sent, how every kind of reply is read, and the prompt texts.

#include "FakeCloudServer.h"
#include "Models/AppState.h"
#include "Services/AI/RodazPrompts.h"
#include "Services/Rodaz/RodazAutoFixPrompts.h"
#include "Services/Rodaz/RodazAutoFixService.h"
#include "Services/Rodaz/RodazMemory.h"
#include "Services/Rodaz/RodazStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QtTest>

namespace {

// Drives the auto-fix client against a local fake chat endpoint and checks both directions: the
// request it posts and how it reads what comes back. A network test queues a reply for the route,
// starts one of three stages through a small helper, and run() spins the event loop until the
// stage's callback has delivered a result; the test then looks at that result or at the recorded
// request. Other tests call the prompt and body builders directly. The fake server, the
// screenshot, the timeouts and the stored settings are shared by the tests, so init() puts them
// back to a known state first. The desktop hooks and the clock are installed once and removed at
// the end.
const QString kRoute = QStringLiteral("POST /openrouter/api/v1/chat/completions");
// Stands in for the description of the desktop. It ends in a newline, and the expected prompts are
// built by plain concatenation, so changing its ending shifts the exact comparisons further down.
const QString kContext = QStringLiteral("--- OS Context ---\nFrontmost App: Files\n");
// The eight-byte PNG signature followed by "fake", 12 bytes in all. The bytes are not a decodable
// image; the tests need them to arrive unchanged as base64.
const QByteArray kPng = QByteArray("\x89PNG\r\n\x1a\nfake", 12);

// Picks the stage in the requestShape table, where it travels as an int and is cast back before
// the switch.
enum class Stage { fixedScript, actionPlan, verification };

// Lets Qt do the escaping: the text is wrapped in a one-element array, written compactly, and the
// two brackets are cut off. For example hi becomes ["hi"] and then "hi", quotes included, ready to
// be placed inside a larger JSON text.
QByteArray jsonString(const QString &text)
{
    return QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
}

// Builds a chat completion body around content that is inserted as raw JSON. That is why a caller
// can pass a quoted string, null or an array of parts; plain text has to go through jsonString
// first or the body would not parse.
QByteArray chatReply(const QByteArray &contentJson)
{
    return R"({"id":"x","choices":[{"index":0,"message":{"role":"assistant","content":)" + contentJson + "}}]}";
}

QByteArray textReply(const QString &text) { return chatReply(jsonString(text)); }

// Key code 45 is N in the planner's key table, and with command set the step is expected to print
// as Ctrl+N. The actionPlanReplies rows rely on these two actions in this order.
const QString kPlanJson = QStringLiteral(
    R"({"explanation":"Opens a note.","actions":[{"type":"pressKey","keyCode":45,"command":true},{"type":"typeText","text":"hi"}]})");
// The default good reply for the script stage. One row cuts this text at character 20, so a change
// at its start moves where that cut falls.
const QString kScriptJson = QStringLiteral(R"({"scriptType":"shellScript","script":"xdg-open ~","explanation":"Opens home."})");

// The outcome of one stage call; calls counts how often done ran.
template <typename T> struct Outcome {
    // Empty until the callback has run. The tests dereference it, so a test that also checks calls
    // does so first: a stage that never answered then fails as 0 against 1.
    std::optional<T> value;
    int calls = 0;
};

} // namespace

// Makes FakeReply usable as a column type, so whole replies, status and delay included, can sit in
// the data tables. The macro has to stand at global scope, outside the unnamed namespace, and
// ahead of the addColumn calls that use the type.
Q_DECLARE_METATYPE(FakeReply)

class TestAutoFix : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test finds these three by name: initTestCase runs once before the tests, cleanupTestCase
    // once after them, and init before each test function and again before each row of a
    // data-driven one.
    void initTestCase();
    void init();
    void cleanupTestCase();

    // A slot whose name ends in _data fills the table for the slot of the same name without the
    // ending. Renaming one of a pair without the other leaves the test with no rows to fetch.
    void requestShape_data();
    void requestShape();
    void screenshotOnlyWhenAskedAndAvailable();
    void emptyKeySendsNothing();
    void fixedScriptReplies_data();
    void fixedScriptReplies();
    void actionPlanReplies_data();
    void actionPlanReplies();
    void verifierReplies_data();
    void verifierReplies();
    void verifierTimeOutAndNoKey();
    void contentParts();
    void responseText_data();
    void responseText();
    void userMessage();
    void systemPromptLessons();
    void verificationText();
    void macOSTextsAreExact();
    void linuxVariantKeepsEverySection();

private:
    template <typename T, typename Call> Outcome<T> run(Call call);
    // The default key is what requestShape expects to see after "Bearer" in the authorization
    // header; passing an empty string instead exercises the path that sends nothing.
    Outcome<ScriptResult> fixedScript(const QString &key = QStringLiteral("sk-or"), bool screenshot = true);
    Outcome<LLMResult<RodazActionPlan>> actionPlan(const QString &key = QStringLiteral("sk-or"));
    Outcome<RodazVerification> verify(const QString &key = QStringLiteral("sk-or"), const QString &output = QStringLiteral("ok"));
    QJsonObject lastBody() const;

    FakeCloudServer m_server;
    // What the screenshot hook hands out. The hook reads it at the moment of the call, so a test
    // can replace or clear it between two stage calls; an empty optional means that no capture is
    // available.
    std::optional<QByteArray> m_screenshot;
};

// Turns a callback-style stage into a call that returns. The callback keeps its own shared pointer
// to the outcome, because a reply that arrives after the wait has ended would otherwise write into
// a stack frame that is gone. Waiting is done by processing events, which the client and the fake
// server need in order to make progress. After 15 seconds without an answer the outcome comes back
// empty with calls at 0.
template <typename T, typename Call> Outcome<T> TestAutoFix::run(Call call)
{
    auto outcome = std::make_shared<Outcome<T>>();
    call([outcome](const T &value) {
        outcome->value = value;
        ++outcome->calls;
    });
    (void)QTest::qWaitFor([&] { return outcome->value.has_value(); }, 15000);
    QTest::qWait(20); // a second call would show up here
    return *outcome;
}

// Sends one failed attempt along, so the request has something under its failed attempts heading.
// The screenshot flag is handed on as the caller's wish; whether an image is attached also depends
// on m_screenshot.
Outcome<ScriptResult> TestAutoFix::fixedScript(const QString &key, bool screenshot)
{
    return run<ScriptResult>([&](auto done) {
        RodazAutoFixService::generateFixedScript(key, QStringLiteral("open my files"),
                                                 {{QStringLiteral("nautilus ~"), QStringLiteral("not found"),
                                                   QStringLiteral("shellScript")}},
                                                 {QStringLiteral("Files")}, screenshot, nullptr, done);
    });
}

// Passes an empty list of failed attempts and has no screenshot switch: requestShape expects this
// stage to attach the image without being asked.
Outcome<LLMResult<RodazActionPlan>> TestAutoFix::actionPlan(const QString &key)
{
    return run<LLMResult<RodazActionPlan>>([&](auto done) {
        RodazAutoFixService::generateActionPlan(key, QStringLiteral("open my files"), {}, {QStringLiteral("Files")},
                                                nullptr, done);
    });
}

// The output parameter has a default because the tests here look at the verdict, not at the
// script's output; the wording for empty and long output is covered by verificationText.
Outcome<RodazVerification> TestAutoFix::verify(const QString &key, const QString &output)
{
    return run<RodazVerification>([&](auto done) {
        RodazAutoFixService::verifyOutcome(key, QStringLiteral("open my files"), QStringLiteral("xdg-open ~"), output,
                                           nullptr, done);
    });
}

// Gives an empty object when nothing has been recorded, so a following lookup such as messages, 1,
// content yields an empty array and a size comparison fails instead of crashing.
QJsonObject TestAutoFix::lastBody() const
{
    const auto requests = m_server.requests(kRoute);
    return requests.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(requests.last().body).object();
}

// The server has to be listening before its settings are exported. The desktop hooks replace the
// real context and capture with fixed values, which is what lets the prompts be compared character
// by character. The second hook captures this, so it must be taken out again before the test
// object goes away.
void TestAutoFix::initTestCase()
{
    QVERIFY(m_server.start());
    m_server.exportEnvironment();
    RodazStore::setClock([] { return QDateTime(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC); });
    RodazAutoFixService::setDesktop({[] { return kContext; }, [this] { return m_screenshot; }});
}

// Clears what one test or row could leave for the next. Remembered tasks and past attempts feed
// the prompts: three remembered tasks add a whole section to the user message, and past attempts
// can add lesson sections to the system prompt, so leftovers would break exact comparisons.
// Resetting the timeouts matters after verifierTimeOutAndNoKey, which shortens one to 200 ms.
void TestAutoFix::init()
{
    m_server.reset();
    m_screenshot = kPng;
    RodazAutoFixService::setTimeouts({});
    auto settings = AppState::openUserSettings();
    settings->remove(RodazMemory::settingsKey);
    settings->remove(RodazTaskHistory::settingsKey);
    settings->sync();
}

// Drops the hook that holds a pointer to this object and hands the clock back, so neither outlives
// the test object.
void TestAutoFix::cleanupTestCase()
{
    RodazAutoFixService::setDesktop({});
    RodazStore::setClock(nullptr);
}

// The expected system text shows where the desktop context goes in each stage: at the end of the
// script prompt, between the planner text and its rules for the plan, and nowhere in the
// verifier's prompt. The verifier also uses another model and a far smaller token limit, 300
// against 4096.
void TestAutoFix::requestShape_data()
{
    QTest::addColumn<int>("stage");
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("maxTokens");
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("userStart");

    // No lesson sections are expected here, since init() has emptied the task history.
    QTest::newRow("fixed script") << int(Stage::fixedScript) << "anthropic/claude-opus-5" << 4096
                                  << LLMPrompts::rodazSystemPrompt() + RodazAutoFixPrompts::autoFixModeBlock() + kContext
                                  << "User command: \"open my files\"\n";
    QTest::newRow("action plan") << int(Stage::actionPlan) << "anthropic/claude-opus-5" << 4096
                                 << RodazAutoFixPrompts::actionPlannerPrompt() + kContext + RodazAutoFixPrompts::actionPlanRules()
                                 << "User command: \"open my files\"\n";
    QTest::newRow("verification") << int(Stage::verification) << "anthropic/claude-sonnet-5" << 300
                                  << RodazAutoFixPrompts::verifierSystemPrompt() << "USER REQUEST: open my files\n";
}

void TestAutoFix::requestShape()
{
    QFETCH(int, stage);
    QFETCH(QString, model);
    QFETCH(int, maxTokens);
    QFETCH(QString, system);
    QFETCH(QString, userStart);

    // One reply serves all three rows because the subject is the request. It is a valid result for
    // the script stage alone, so that row also checks for success while the other two discard
    // their outcome.
    m_server.setReply(kRoute, FakeReply::json(textReply(kScriptJson)));
    switch (Stage(stage)) {
    case Stage::fixedScript: QVERIFY(fixedScript().value->ok()); break;
    case Stage::actionPlan: (void)actionPlan(); break;
    case Stage::verification: (void)verify(); break;
    }
    const auto requests = m_server.requests(kRoute);
    // Exactly one request per stage call; a repeated or additional call would show up here.
    QCOMPARE(requests.size(), 1);
    const RecordedRequest &request = requests.first();
    QCOMPARE(request.header("authorization"), QByteArray("Bearer sk-or"));
    QCOMPARE(request.header("content-type"), QByteArray("application/json"));
    QCOMPARE(request.header("http-referer"), QByteArray("Orvel/1.0"));
    QCOMPARE(request.header("x-title"), QByteArray("Orvel"));

    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QStringList keys = body.keys();
    // Compares the whole set of names, so a field added to the request body fails this test until
    // it is listed here.
    QCOMPARE(QSet<QString>(keys.begin(), keys.end()), (QSet<QString>{"model", "max_tokens", "messages"}));
    QCOMPARE(body.value("model").toString(), model);
    QCOMPARE(body.value("max_tokens").toInt(), maxTokens);
    const QJsonArray messages = body.value("messages").toArray();
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages.at(0).toObject().value("role").toString(), QStringLiteral("system"));
    QCOMPARE(messages.at(0).toObject().value("content").toString(), system);
    QCOMPARE(messages.at(1).toObject().value("role").toString(), QStringLiteral("user"));
    // The system message carries plain text, while the user message is a list of parts with the
    // text first and the image second.
    const QJsonArray content = messages.at(1).toObject().value("content").toArray();
    QCOMPARE(content.size(), 2);
    QCOMPARE(content.at(0).toObject().value("type").toString(), QStringLiteral("text"));
    QVERIFY(content.at(0).toObject().value("text").toString().startsWith(userStart));
    QCOMPARE(content.at(1).toObject().value("type").toString(), QStringLiteral("image_url"));
    QCOMPARE(content.at(1).toObject().value("image_url").toObject().value("url").toString(),
             QStringLiteral("data:image/png;base64,") + QString::fromLatin1(kPng.toBase64()));
}

// An image part needs two things: the stage must ask for it and a capture must exist. Each half is
// taken away in turn, and the content list shrinks from two parts to one. The verifier, which
// takes no flag, also goes ahead with text alone.
void TestAutoFix::screenshotOnlyWhenAskedAndAvailable()
{
    m_server.setReply(kRoute, FakeReply::json(textReply(kScriptJson)));
    QVERIFY(fixedScript(QStringLiteral("k"), false).value->ok());
    QCOMPARE(lastBody()["messages"][1]["content"].toArray().size(), 1);

    // From here on the hook reports no capture; init() restores the picture for the next test.
    m_screenshot.reset();
    QVERIFY(fixedScript(QStringLiteral("k"), true).value->ok());
    QCOMPARE(lastBody()["messages"][1]["content"].toArray().size(), 1);
    (void)verify();
    QCOMPARE(lastBody()["messages"][1]["content"].toArray().size(), 1);
}

// Without a key the stages still answer through their callback, exactly once, so a caller is not
// left waiting. The two generating stages report an error naming themselves, while the verifier
// returns a positive verdict with a note that it was skipped.
void TestAutoFix::emptyKeySendsNothing()
{
    const auto script = fixedScript(QString());
    QCOMPARE(script.calls, 1);
    // The stages and the verifier use the OpenRouter key: the message names it.
    QCOMPARE(script.value->error().description(),
             QStringLiteral("No API key configured for OpenRouter (Auto-Fix). Add it in Settings > Rodaz."));
    const auto plan = actionPlan(QString());
    QCOMPARE(plan.calls, 1);
    QCOMPARE(plan.value->error().description(),
             QStringLiteral("No API key configured for OpenRouter (Action Plan). Add it in Settings > Rodaz."));
    const auto verdict = verify(QString());
    QCOMPARE(*verdict.value, (RodazVerification{true, QStringLiteral("No OpenRouter key — skipped")}));
    // Counts requests on all routes, not just the chat route, after the three calls.
    QCOMPARE(m_server.requests().size(), 0);
}

void TestAutoFix::fixedScriptReplies_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("outcome"); // the script, or the error's description

    QTest::newRow("content text") << FakeReply::json(textReply(kScriptJson)) << "xdg-open ~";
    // The cut after 20 characters falls inside a word: the first part ends in "shell" and the last
    // begins with "Script". Joining with a space or newline would therefore give an unknown script
    // type and fail the row. The part between them has no text and must be skipped without harm.
    QTest::newRow("content parts")
        << FakeReply::json(chatReply("[{\"type\":\"text\",\"text\":" + jsonString(kScriptJson.left(20)) + "},{\"x\":1},"
                                     "{\"type\":\"text\",\"text\":" + jsonString(kScriptJson.mid(20)) + "}]"))
        << "xdg-open ~";
    QTest::newRow("fenced") << FakeReply::json(textReply("```json\n" + kScriptJson + "\n```")) << "xdg-open ~";
    QTest::newRow("empty choices") << FakeReply::json(R"({"choices":[]})")
                                   << "Auto-Fix returned an unexpected response format.";
    QTest::newRow("null content") << FakeReply::json(chatReply("null"))
                                  << "Auto-Fix returned an unexpected response format.";
    // For an HTTP error the status and the raw body go into the message, whether the body is plain
    // text as here or JSON as in the next row.
    QTest::newRow("HTTP 500") << FakeReply::json("overloaded", 500) << "Auto-Fix API error (500): overloaded";
    QTest::newRow("401") << FakeReply::json(R"({"error":"bad key"})", 401)
                         << R"(Auto-Fix API error (401): {"error":"bad key"})";
    QTest::newRow("unknown script type")
        << FakeReply::json(textReply(R"({"scriptType":"bash","script":"x","explanation":"e"})"))
        << "LLM returned invalid JSON: Unknown scriptType: bash";
    // When no JSON object can be found, the model's own words are quoted in the error, so the user
    // sees what came back.
    QTest::newRow("no object") << FakeReply::json(textReply("Sorry, I can't.")) << "LLM returned invalid JSON: Sorry, I can't.";
}

// One column serves both kinds of row: on success it is compared with the script, otherwise with
// the full error text. A row that fails where it should succeed thus prints the error as the
// actual value.
void TestAutoFix::fixedScriptReplies()
{
    QFETCH(FakeReply, reply);
    QFETCH(QString, outcome);
    m_server.setReply(kRoute, reply);
    const auto result = fixedScript();
    QCOMPARE(result.calls, 1);
    QCOMPARE(result.value->ok() ? result.value->value().script : result.value->error().description(), outcome);
}

void TestAutoFix::actionPlanReplies_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("outcome"); // the steps, or a part of the error's description

    // The steps as they should print, one per line: the key press with its modifier resolved, then
    // the typed text in quotes.
    const QString steps = QStringLiteral("pressKey(Ctrl+N)\n"
                                         "typeText(text: \"hi\")");
    QTest::newRow("plain") << FakeReply::json(textReply(kPlanJson)) << steps;
    QTest::newRow("fenced with a language tag") << FakeReply::json(textReply("```json\n" + kPlanJson + "\n```")) << steps;
    QTest::newRow("prose around") << FakeReply::json(textReply("Here is the plan: " + kPlanJson + " Good luck.")) << steps;
    // The object is taken from the first opening brace to the last closing one. Here the last one
    // belongs to {x}, so the text handed to the parser is the plan followed by " (or {x}", and the
    // parser complains about the tail. Prose without braces, as in the rows around this one, is
    // cut away.
    QTest::newRow("a later closing brace is taken too")
        << FakeReply::json(textReply("Plan: " + kPlanJson + " (or {x})")) << "garbage at the end of the document";
    QTest::newRow("prose after only") << FakeReply::json(textReply(kPlanJson + "\nThat should work.")) << steps;
    // The fence is opened but not closed, and the reply ends in the object's own brace. The
    // expected error quotes the reply from the fence onwards.
    QTest::newRow("unclosed fence") << FakeReply::json(textReply("```json\n{\"explanation\":\"x\",\n\"actions\":[]\n}"))
                                    << "LLM returned invalid JSON: ```json";
    QTest::newRow("no braces") << FakeReply::json(textReply("No plan")) << "LLM returned invalid JSON: No plan";
    // Both braces are present, but the last closing one stands before the first opening one, so
    // there is no span to cut out and the reply counts as having no JSON.
    QTest::newRow("brace order reversed") << FakeReply::json(textReply("} then {")) << "LLM returned invalid JSON: } then {";
    // Type names are matched with their case: pressKey is known, PressKey is not.
    QTest::newRow("bad plan") << FakeReply::json(textReply(R"({"explanation":"x","actions":[{"type":"PressKey"}]})"))
                              << "Unknown action type: PressKey";
    QTest::newRow("HTTP 429") << FakeReply::json("slow down", 429) << "Action Plan API error (429): slow down";
    // A reply without usable content gives the same "Auto-Fix" wording as in the script stage,
    // whereas HTTP errors name the stage, as the row above shows.
    QTest::newRow("empty choices") << FakeReply::json(R"({"choices":[]})")
                                   << "Auto-Fix returned an unexpected response format.";
}

// A plan must match its steps in full, but an error only has to contain the expected part, which
// leaves room for the parser's surrounding wording. On a mismatch the complete description is
// printed.
void TestAutoFix::actionPlanReplies()
{
    QFETCH(FakeReply, reply);
    QFETCH(QString, outcome);
    m_server.setReply(kRoute, reply);
    const auto result = actionPlan();
    QCOMPARE(result.calls, 1);
    if (result.value->ok())
        QCOMPARE(result.value->value().stepsText(), outcome);
    else
        QVERIFY2(result.value->error().description().contains(outcome), qPrintable(result.value->error().description()));
}

// The verifier gives way when in doubt: a negative verdict needs a readable reply that says so,
// and each failure row ends as verified with a reason that tells the cases apart. "Unparseable"
// means the model's text could not be read, "unavailable" an HTTP error status, and "error" a body
// of the wrong form or no reply at all.
void TestAutoFix::verifierReplies_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<bool>("verified");
    QTest::addColumn<QString>("reason");

    QTest::newRow("true") << FakeReply::json(textReply(R"({"verified": true, "reason": "Files is open."})")) << true
                          << "Files is open.";
    QTest::newRow("false without reason") << FakeReply::json(textReply(R"({"verified": false})")) << false << "";
    // The text "false" is neither a boolean nor a number, so it does not count as a verdict and
    // the result is the lenient one. Compare the number 0 below, which is read as false.
    QTest::newRow("false as text") << FakeReply::json(textReply(R"({"verified": "false", "reason": "no"})")) << true
                                   << "Unparseable verifier reply — skipped";
    QTest::newRow("prose around") << FakeReply::json(textReply("Sure. {\"verified\": false, \"reason\": \"Nothing opened.\"} Done."))
                                  << false << "Nothing opened.";
    // A reason that is not a string becomes empty, but the verdict beside it still counts.
    QTest::newRow("fenced") << FakeReply::json(textReply("```json\n{\"verified\": false, \"reason\": 5}\n```")) << false << "";
    QTest::newRow("zero") << FakeReply::json(textReply(R"({"verified": 0})")) << false << "";
    QTest::newRow("braces reversed") << FakeReply::json(textReply("} {")) << true << "Unparseable verifier reply — skipped";
    QTest::newRow("not JSON") << FakeReply::json(textReply("yes")) << true << "Unparseable verifier reply — skipped";
    QTest::newRow("401") << FakeReply::json("unauthorised", 401) << true << "Verifier unavailable — skipped";
    QTest::newRow("no choices") << FakeReply::json(R"({"choices":[]})") << true << "Verifier error — skipped";
    QTest::newRow("body not JSON") << FakeReply::json("<html>") << true << "Verifier error — skipped";
    // The server hangs up without sending a status line, so the client has no HTTP code to report
    // and falls into the general error case.
    FakeReply dropped;
    dropped.closeWithoutReply = true;
    QTest::newRow("connection dropped") << dropped << true << "Verifier error — skipped";
}

void TestAutoFix::verifierReplies()
{
    QFETCH(FakeReply, reply);
    QFETCH(bool, verified);
    QFETCH(QString, reason);
    m_server.setReply(kRoute, reply);
    const auto result = verify();
    QCOMPARE(result.calls, 1);
    QCOMPARE(*result.value, (RodazVerification{verified, reason}));
}

// The third timeout is the verifier's. It is set to 200 ms while the reply is held back for 3000
// ms, so the client gives up first. The late reply says false on purpose: if the timeout were not
// applied, the verdict would turn negative and the test would notice.
void TestAutoFix::verifierTimeOutAndNoKey()
{
    RodazAutoFixService::setTimeouts({std::chrono::milliseconds(60000), std::chrono::milliseconds(90000),
                                      std::chrono::milliseconds(200)});
    FakeReply late = FakeReply::json(textReply(R"({"verified": false})"));
    late.delayMs = 3000;
    m_server.setReply(kRoute, late);
    const auto result = verify();
    QCOMPARE(*result.value, (RodazVerification{true, QStringLiteral("Verifier error — skipped")}));
}

// Five parts go in and three come out. An image without a source and an empty map vanish, and a
// part holding both text and a source is sent as text. The three bytes "png" become cG5n in the
// data URL.
void TestAutoFix::contentParts()
{
    QList<RodazAutoFixService::ContentPart> parts{
        RodazAutoFixService::textPart(QStringLiteral("first")),
        RodazAutoFixService::imagePart(QByteArray("png")),
        QVariantMap{{QStringLiteral("type"), QStringLiteral("image")}}, // no source: dropped
        QVariantMap{{QStringLiteral("text"), QStringLiteral("both")},
                    {QStringLiteral("source"), RodazAutoFixService::imagePart("x").value(QStringLiteral("source"))}},
        QVariantMap{},
    };
    const QJsonObject body = QJsonDocument::fromJson(RodazAutoFixService::requestBody(QStringLiteral("sys"), parts,
                                                                                        QStringLiteral("m"), 7))
                                 .object();
    const QJsonArray content = body["messages"][1]["content"].toArray();
    QCOMPARE(content.size(), 3);
    QCOMPARE(content.at(0).toObject(), (QJsonObject{{"type", "text"}, {"text", "first"}}));
    QCOMPARE(content.at(1).toObject(),
             (QJsonObject{{"type", "image_url"}, {"image_url", QJsonObject{{"url", "data:image/png;base64,cG5n"}}}}));
    QCOMPARE(content.at(2).toObject(), (QJsonObject{{"type", "text"}, {"text", "both"}}));
    QCOMPARE(body["messages"][0]["content"].toString(), QStringLiteral("sys"));
}

// Reads the reply body without any network. Whitespace around the text is kept, so trimming is
// left to later steps. A part that is an object without text is skipped, but a part that is no
// object at all, such as the 3 here, spoils the whole reply. An empty list is a valid, empty text,
// while an empty choices list is an error.
void TestAutoFix::responseText_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text"); // or the error's description

    QTest::newRow("string kept as it is") << chatReply("\"  hi \\n\"") << "  hi \n";
    QTest::newRow("parts joined") << chatReply(R"([{"type":"text","text":"a"},{"type":"image"},{"text":"b"}])") << "ab";
    QTest::newRow("empty parts") << chatReply("[]") << "";
    QTest::newRow("non-object part") << chatReply(R"([{"text":"a"},3])") << "Auto-Fix returned an unexpected response format.";
    QTest::newRow("empty choices") << QByteArray(R"({"choices":[]})") << "Auto-Fix returned an unexpected response format.";
    QTest::newRow("no message") << QByteArray(R"({"choices":[{}]})") << "Auto-Fix returned an unexpected response format.";
    QTest::newRow("top level array") << QByteArray("[]") << "Auto-Fix returned an unexpected response format.";
}

void TestAutoFix::responseText()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    const LLMResult<QString> result = RodazAutoFixService::extractResponseText(body);
    QCOMPARE(result.ok() ? result.value() : result.error().description(), text);
}

// Checks the text that goes with the script request: the command, the installed apps, remembered
// tasks if there are some, and the failed attempts in order.
void TestAutoFix::userMessage()
{
    const QList<RodazFailedAttempt> failed{{QStringLiteral("a"), QStringLiteral("e1"), QStringLiteral("shellScript")},
                                           {QStringLiteral("b\nc"), QStringLiteral("e2"), QStringLiteral("appleScript")}};
    QStringList apps;
    // Sixty names against a limit of fifty: the list has to end with App50 and a line break, and
    // App51 must not appear.
    for (int i = 1; i <= 60; ++i)
        apps.append(QStringLiteral("App%1").arg(i));

    // Starts with a newline of its own, so it is set apart from the last attempt by a blank line,
    // or from the heading when there are no attempts.
    const QString closing = QStringLiteral("\nPlease analyze the failures and generate a WORKING script using a different "
                                           "approach. Consider the current screen state shown in the screenshot (if provided).");
    // Has to run before the remember() calls below, since it expects a message without the section
    // on recent tasks. It also shows that the heading for failed attempts stays even when the list
    // is empty.
    QCOMPARE(RodazAutoFixService::buildAutoFixUserMessage(QStringLiteral("go"), {}, {QStringLiteral("Files")}, kContext),
             QStringLiteral("User command: \"go\"\nInstalled apps: Files\n\n") + kContext
                 + QStringLiteral("\n\n--- ALL FAILED ATTEMPTS ---\n") + closing);

    // With tasks remembered, their section appears between the context and the failed attempts,
    // together with the hint on resolving words like "it".
    RodazMemory::remember(QStringLiteral("one"), QString(), QString(), QString(), true);
    RodazMemory::remember(QStringLiteral("two"), QString(), QString(), QString(), true);
    RodazMemory::remember(QStringLiteral("three"), QString(), QString(), QString(), true);
    const QString text = RodazAutoFixService::buildAutoFixUserMessage(QStringLiteral("go"), failed, apps, kContext);
    QVERIFY(text.contains(QStringLiteral("Installed apps: App1, ") ));
    QVERIFY(text.contains(QStringLiteral("App50\n")));
    QVERIFY(!text.contains(QStringLiteral("App51")));
    QVERIFY(text.contains(QStringLiteral("\n--- LAST 10 RODAZ TASKS (oldest first) ---\n") + *RodazMemory::contextString()
                          + QStringLiteral("\nThe command may refer to these (\"it\", \"that\", \"again\", \"him\"). "
                                           "Resolve references from them.\n\n--- ALL FAILED ATTEMPTS ---\n")));
    // Attempts are numbered from 1 and carry their script type. The second script has two lines,
    // which pass through unchanged.
    QVERIFY(text.endsWith(QStringLiteral("--- ALL FAILED ATTEMPTS ---\n\nAttempt 1 (shellScript):\nScript:\na\nError: e1\n"
                                         "\nAttempt 2 (appleScript):\nScript:\nb\nc\nError: e2\n")
                          + closing));
}

// Lessons are appended after the desktop context, failures first and then successes, and a section
// is left out when its list is empty. A failure stored without an error text is shown as
// "unknown".
void TestAutoFix::systemPromptLessons()
{
    const QDateTime t = QDateTime::currentDateTimeUtc();
    const QList<RodazTaskAttempt> failures{
        {t, QStringLiteral("mute"), QStringLiteral("shellScript"), QStringLiteral("x"), std::nullopt, false, "m", "c"},
        {t, QStringLiteral("mute now"), QStringLiteral("appleScript"), QStringLiteral("y"), QStringLiteral("boom"), false, "m", "c"}};
    // One script of 30 characters and one of 150, on either side of the limit of 100. The longer
    // is cut to 100, and the dots follow in both cases, so they do not show that something was
    // removed.
    const QList<RodazTaskAttempt> successes{
        {t, QStringLiteral("mute"), QStringLiteral("shellScript"), QString(30, u's'), std::nullopt, true, "m", "c"},
        {t, QStringLiteral("unmute"), QStringLiteral("shellScript"), QString(150, u'l'), std::nullopt, true, "m", "c"}};
    const QString base = LLMPrompts::rodazSystemPrompt() + RodazAutoFixPrompts::autoFixModeBlock() + kContext;
    QCOMPARE(RodazAutoFixService::buildAutoFixSystemPrompt(kContext, {}, {}), base);
    QCOMPARE(RodazAutoFixService::buildAutoFixSystemPrompt(kContext, failures, successes),
             base + QStringLiteral("\n## LEARNED FROM PAST FAILURES (similar tasks):\n"
                                   "- Intent: \"mute\" | Script type: shellScript | Error: unknown\n"
                                   "- Intent: \"mute now\" | Script type: appleScript | Error: boom\n"
                                   "\n## PATTERNS THAT WORKED (similar tasks):\n"
                                   "- Intent: \"mute\" | Script type: shellScript | Script: ")
                 + QString(30, u's') + QStringLiteral("...\n- Intent: \"unmute\" | Script type: shellScript | Script: ")
                 + QString(100, u'l') + QStringLiteral("...\n"));
}

// Empty output is spelled out as (none). Long output is cut to its first 1000 characters with no
// mark: of 5000 letters exactly 1000 stand between the label and the blank line before the
// question.
void TestAutoFix::verificationText()
{
    QCOMPARE(RodazAutoFixService::buildVerificationText(QStringLiteral("mute"), QStringLiteral("pactl x"), QString()),
             QStringLiteral("USER REQUEST: mute\n\nSCRIPT THAT RAN (exit 0):\npactl x\n\nSCRIPT OUTPUT: (none)\n\n"
                            "Did the task actually take effect?"));
    const QString text = RodazAutoFixService::buildVerificationText(QStringLiteral("m"), QStringLiteral("s"), QString(5000, u'o'));
    QVERIFY(text.contains(QStringLiteral("SCRIPT OUTPUT: ") + QString(1000, u'o') + QStringLiteral("\n\nDid")));
}

// Pins the macOS prompts character by character, so a change of wording in the prompt source has
// to be repeated here on purpose. That includes oddities such as the run of four spaces after
// "syntax,". The planner ends with a heading and a newline because the desktop context is attached
// right there, and the rules begin with two newlines because they follow that context.
void TestAutoFix::macOSTextsAreExact()
{
    using LLMPrompts::PromptSystem;
    const QString block = QStringLiteral(
        "\n## AUTO-FIX MODE (Escalated to Claude Opus - smartest model)\n"
        "You are now in auto-fix mode. Previous attempts with a simpler model failed. You have access to richer context "
        "including the current screen state.\n\n## Analysis Requirements:\n"
        "1. Examine all previous failed attempts and their errors\n"
        "2. Identify the ROOT CAUSE of failure (wrong app name, incorrect AppleScript syntax,    missing tool, "
        "permission issue, etc.)\n"
        "3. Generate a DIFFERENT approach \u2014 do not repeat what already failed\n"
        "4. If AppleScript failed, try shell script. If shell failed, try AppleScript or keyboard shortcuts.\n"
        "5. Consider using `do shell script` inside AppleScript for hybrid approaches.\n\n");
    const QString planner = QStringLiteral(
        "You are Rodaz's advanced OS automation planner running on macOS. The user's previous attempts to accomplish "
        "their task have all failed. You must create a multi-step action plan using a combination of scripts, keyboard "
        "input, mouse control, and screenshots.\n\n"
        "Return ONLY valid JSON \u2014 no markdown fences:\n{\n"
        "  \"explanation\": \"What this plan does\",\n"
        "  \"reasoning\": \"Why previous attempts failed and how this fixes it\",\n"
        "  \"actions\": [\n"
        "    {\"type\": \"executeScript\", \"script\": \"...\", \"scriptType\": \"shellScript\"|\"appleScript\"},\n"
        "    {\"type\": \"pressKey\", \"keyCode\": 36, \"command\": true, \"shift\": false, \"option\": false, \"control\": false},\n"
        "    {\"type\": \"typeText\", \"text\": \"hello\"},\n"
        "    {\"type\": \"moveMouse\", \"x\": 100.0, \"y\": 200.0},\n"
        "    {\"type\": \"click\", \"x\": 100.0, \"y\": 200.0, \"button\": \"left\", \"clickCount\": 1},\n"
        "    {\"type\": \"drag\", \"fromX\": 0, \"fromY\": 0, \"toX\": 100, \"toY\": 100},\n"
        "    {\"type\": \"takeScreenshot\"},\n"
        "    {\"type\": \"wait\", \"seconds\": 1.0}\n"
        "  ]\n}\n\n"
        "## Key codes (macOS CGKeyCode):\n"
        "Return=36, Tab=48, Space=49, Delete=51, Escape=53,\n"
        "A=0, S=1, D=2, F=3, G=5, V=9, C=8, X=7, Z=6, W=13, Q=12, T=17, N=45,\n"
        "ArrowLeft=123, ArrowRight=124, ArrowDown=125, ArrowUp=126\n\n"
        "## Current OS state:\n");
    const QString rules = QStringLiteral(
        "\n\n## Rules:\n1. Use the minimum number of actions needed\n"
        "2. Add short waits (0.3-1s) between UI actions for apps to respond\n"
        "3. Use screenshots between steps if you need to verify state\n"
        "4. Prefer shell/AppleScript over mouse clicks when possible\n"
        "5. For GUI automation where scripts fail, fall back to keyboard shortcuts and mouse");
    // The product's own name stands where the original named its app.
    const QString verifier = QStringLiteral(
        "You verify whether a just-executed automation script actually accomplished the user's task on macOS. "
        "You get the user's request, the script that ran (it exited successfully), its output, and a screenshot taken "
        "right after execution. Scripts can exit 0 while silently doing nothing, so look for real evidence of the outcome. "
        "Ignore the assistant's own overlays in the screenshot (floating pill, \"Task Execution Plan\" panel, Rodaz/Orvel UI). "
        "Be lenient: if the outcome is not visually checkable (background state, closed apps, information answers), or "
        "the screenshot is consistent with success, answer verified=true. Answer verified=false ONLY when the screenshot "
        "or output clearly shows the task did not happen. Respond with ONLY JSON: {\"verified\": true|false, \"reason\": "
        "\"<one short sentence>\"}");

    QCOMPARE(RodazAutoFixPrompts::autoFixModeBlock(PromptSystem::macOS), block);
    QCOMPARE(RodazAutoFixPrompts::actionPlannerPrompt(PromptSystem::macOS), planner);
    QCOMPARE(RodazAutoFixPrompts::actionPlanRules(PromptSystem::macOS), rules);
    QCOMPARE(RodazAutoFixPrompts::verifierSystemPrompt(PromptSystem::macOS), verifier);
    // The sizes are UTF-8 byte counts, in which the long dash takes three bytes. They also catch
    // an edit made in the same way to both the prompt and the copy above, so they need updating
    // with any intended change of text.
    QCOMPARE(block.toUtf8().size(), 669);
    QCOMPARE(planner.toUtf8().size(), 1185);
    QCOMPARE(rules.toUtf8().size(), 327);
    QCOMPARE(verifier.toUtf8().size(), 792 + 1); // "Orvel" is one letter longer
}

// Checks the Linux prompts, which are also expected to be the ones used when no system is named.
// The first comparison requires the test to run on a host that reports itself as a Linux desktop.
void TestAutoFix::linuxVariantKeepsEverySection()
{
    using LLMPrompts::PromptSystem;
    const auto linux = PromptSystem::linuxDesktop;
    QCOMPARE(LLMPrompts::hostSystem(), linux);
    QCOMPARE(RodazAutoFixPrompts::autoFixModeBlock(), RodazAutoFixPrompts::autoFixModeBlock(linux));
    QCOMPARE(RodazAutoFixPrompts::verifierSystemPrompt(), RodazAutoFixPrompts::verifierSystemPrompt(linux));

    // Same line structure: headings and numbered rules in the same places.
    const auto skeleton = [](const QString &text) {
        QStringList out;
        for (const QString &line : text.split(u'\n'))
            out.append(line.startsWith(u'#') ? line : line.isEmpty() ? QString() : line.left(2));
        return out;
    };
    // The prompt functions are called through pointers, where default arguments do not apply, so
    // the system is passed explicitly each time.
    for (const auto text : {&RodazAutoFixPrompts::autoFixModeBlock, &RodazAutoFixPrompts::actionPlannerPrompt,
                            &RodazAutoFixPrompts::actionPlanRules}) {
        const QString mac = text(PromptSystem::macOS);
        const QString lin = text(linux);
        QStringList macLines = skeleton(mac), linLines = skeleton(lin);
        for (QString &line : macLines)
            line.replace(QStringLiteral("macOS CGKeyCode"), QString());
        // The number of lines must agree between the two systems: a rule or example line added to
        // one variant needs a counterpart in the other.
        QCOMPARE(linLines.size(), macLines.size());
        QVERIFY(!lin.contains(QStringLiteral("macOS")));
        QVERIFY(!lin.contains(QStringLiteral("AppleScript")));
    }
    const QString planner = RodazAutoFixPrompts::actionPlannerPrompt(linux);
    QVERIFY(planner.endsWith(QStringLiteral("\n\n## Current OS state:\n")));
    QVERIFY(planner.contains(QStringLiteral("Return ONLY valid JSON")));
    // Every example object of the template still reads as a plan step.
    const qsizetype open = planner.indexOf(QStringLiteral("\n{\n")) + 1;
    const qsizetype close = planner.indexOf(QStringLiteral("\n}\n")) + 2;
    // Feeds the sample through the same reader that handles real replies. The Linux template
    // therefore has to be strict JSON with step types the reader knows; a notation like
    // "shellScript"|"appleScript" from the macOS text would not pass.
    const auto read = RodazActionPlan::fromJson(planner.mid(open, close - open).toUtf8());
    QVERIFY2(std::holds_alternative<RodazActionPlan>(read), "the template is no valid plan");
    // One example per kind of step, eight in all as in the macOS template. Adding a kind to the
    // prompt means raising this number.
    QCOMPARE(std::get<RodazActionPlan>(read).actions.size(), 8);
    // The reply format named here has the same two fields that the verifierReplies rows send back,
    // so prompt and reader have to change together.
    QVERIFY(RodazAutoFixPrompts::verifierSystemPrompt(linux).endsWith(
        QStringLiteral("Respond with ONLY JSON: {\"verified\": true|false, \"reason\": \"<one short sentence>\"}")));
}

// Supplies main() with a core application, which gives the event loop that run() waits on without
// needing a display. The moc file is included after it because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_GUILESS_MAIN(TestAutoFix)
#include "tst_autofix.moc"
