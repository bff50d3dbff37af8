// The four script clients against the fake cloud: what they send, and what
// every kind of reply becomes.

#include "AiTestSupport.h"
#include "FakeCloudServer.h"
#include "Services/AI/AnthropicLLMService.h"
#include "Services/AI/GroqLLMService.h"
#include "Services/AI/OpenAILLMService.h"
#include "Services/AI/OpenRouterLLMService.h"
#include "Services/AI/RodazPrompts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// Each network test sets a reply for a provider's route on the fake server, lets run() drive a
// client until its callback fires, then checks the result against the requests the server
// recorded. Tests of refused keys set no reply, because nothing may reach the server.
class TestScriptClients : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void requestShape_data();
    void requestShape();
    void replies_data();
    void replies();
    void emptyKeySendsNothing_data();
    void emptyKeySendsNothing();
    void blankKeyIsSent();
    void keyWithALineBreakIsNotSent();
    void transportFailures_data();
    void transportFailures();
    void openRouterSendsTheModelTheStateHolds_data();
    void openRouterSendsTheModelTheStateHolds();
    void openRouterLogsEveryResponse();
    void factoryMakesANewClientOfTheProvidersType();
    void destroyedContextDropsTheAnswer();

private:
    // An empty result means that no callback came before run() gave up. The count is kept apart
    // from the result, as a second callback would overwrite the first and otherwise go unnoticed.
    struct Outcome {
        std::optional<ScriptResult> result;
        int calls = 0;
    };
    Outcome run(LLMService &client, const ScriptRequest &request, QObject *context = nullptr);

    // Shared by all tests, so replies and recorded requests would leak from one to the next
    // without the reset in init().
    FakeCloudServer m_server;
};

namespace {

QString routeOf(LLMProvider provider) { return modelRoute(provider); }

// This is the text a model writes, not a whole reply. The helpers below embed it as a JSON string
// inside a provider's envelope, so the client has to parse twice: first the envelope, then this.
const QByteArray kScript = R"({"scriptType":"shellScript","script":"xdg-open ~","explanation":"Opens home."})";

QByteArray jsonText(const QByteArray &text)
{
    // QJsonDocument takes an array or object at the top, not a bare string, so the text is wrapped
    // in an array and the brackets are cut off again. For example, a"b becomes ["a\"b"] and then
    // "a\"b", with quotes and escapes in place.
    return QJsonDocument(QJsonArray{QString::fromUtf8(text)}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
}

QByteArray chatReply(const QByteArray &contentJson)
{
    // The argument is pasted in as it is and must already be valid JSON. That lets callers pass a
    // quoted string from jsonText(), an array of parts, or a value of the wrong type such as 42 or
    // true.
    return R"({"id":"x","choices":[{"index":0,"message":{"role":"assistant","content":)" + contentJson + "}}]}";
}

QByteArray messagesReply(const QByteArray &text)
{
    // Unlike chatReply(), this takes plain text and does the quoting itself, so passing text
    // already run through jsonText() would escape it twice.
    return R"({"id":"x","content":[{"type":"text","text":)" + jsonText(text) + "}]}";
}

QByteArray goodReply(LLMProvider provider)
{
    return provider == LLMProvider::anthropic ? messagesReply(kScript) : chatReply(jsonText(kScript));
}

ScriptRequest sampleRequest()
{
    ScriptRequest request;
    request.apiKey = QStringLiteral("sk-test");
    request.userIntent = QStringLiteral("open my home folder");
    request.installedApps = {QStringLiteral("Files"), QStringLiteral("Firefox")};
    request.screenContext = QStringLiteral("=== OS CONTEXT ===\nFrontmost: Files");
    return request;
}

// The expected text comes from the same prompt builder and the same request, so these tests check
// where the text is put and not how it is worded.
QString userTextOf(const ScriptRequest &request) { return LLMPrompts::userMessage(request.promptInput()); }

} // namespace

TestScriptClients::Outcome TestScriptClients::run(LLMService &client, const ScriptRequest &request, QObject *context)
{
    // The callback shares ownership of the outcome because it may still fire after the wait below
    // has timed out and this function has returned; a reference to a local would then dangle.
    auto outcome = std::make_shared<Outcome>();
    client.generateScript(request, context, [outcome](const ScriptResult &result) {
        outcome->result = result;
        ++outcome->calls;
    });
    (void)QTest::qWaitFor([&] { return outcome->result.has_value(); }, 15000);
    QTest::qWait(20); // a second call would show up here
    // The caller gets a copy, so a callback later than this no longer changes what the test sees.
    // A timeout is not reported here: callers must check that result is set before they read it.
    return *outcome;
}

void TestScriptClients::initTestCase()
{
    // When a check in initTestCase() fails, Qt Test skips the remaining test functions, so none of
    // them runs without a server.
    QVERIFY(m_server.start());
    m_server.exportEnvironment();
}

// Qt Test calls this before every data row as well as every plain test, which is why the tests may
// expect exact request counts such as one or zero.
void TestScriptClients::init() { m_server.reset(); }

void TestScriptClients::requestShape_data()
{
    QTest::addColumn<int>("provider");
    // A QVariant keeps three cases apart: invalid means no screenshot, a valid empty string means
    // an empty screenshot, and anything else is the picture's text. A QString column would blur
    // the first two.
    QTest::addColumn<QVariant>("screenshot");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("image"); // kind of the image part, empty when the content is plain text

    const QVariant none;
    const QVariant png(QStringLiteral("iVBORw0KGgo="));
    QTest::newRow("Groq") << int(LLMProvider::groq) << none << "llama-3.3-70b-versatile" << "";
    // The screenshot is set on the request, yet the content must stay a plain string without the
    // screenshot note.
    QTest::newRow("Groq ignores the screenshot") << int(LLMProvider::groq) << png << "llama-3.3-70b-versatile" << "";
    QTest::newRow("OpenAI") << int(LLMProvider::openai) << none << "gpt-4o" << "";
    QTest::newRow("OpenAI with screenshot") << int(LLMProvider::openai) << png << "gpt-4o" << "image_url";
    // An empty screenshot still counts as one: the image part is sent, with nothing after the
    // base64 prefix of its URL.
    QTest::newRow("OpenAI with empty screenshot")
        << int(LLMProvider::openai) << QVariant(QString()) << "gpt-4o" << "image_url";
    QTest::newRow("OpenRouter") << int(LLMProvider::openrouter) << none << "anthropic/claude-opus-4.7" << "";
    QTest::newRow("OpenRouter with screenshot")
        << int(LLMProvider::openrouter) << png << "anthropic/claude-opus-4.7" << "image_url";
    QTest::newRow("Anthropic") << int(LLMProvider::anthropic) << none << "claude-sonnet-5" << "";
    QTest::newRow("Anthropic with screenshot") << int(LLMProvider::anthropic) << png << "claude-sonnet-5" << "image";
    QTest::newRow("Anthropic with empty screenshot")
        << int(LLMProvider::anthropic) << QVariant(QString()) << "claude-sonnet-5" << "image";
}

void TestScriptClients::requestShape()
{
    QFETCH(int, provider);
    QFETCH(QVariant, screenshot);
    QFETCH(QString, model);
    QFETCH(QString, image);
    const auto which = LLMProvider(provider);
    const bool anthropic = which == LLMProvider::anthropic;
    m_server.setReply(routeOf(which), FakeReply::json(goodReply(which)));

    // Declared before the client so that it is destroyed after it, since the client is given the
    // state this fixture makes.
    StateFixture fixture;
    auto client = LLMServiceFactory::service(which, fixture.make());
    ScriptRequest request = sampleRequest();
    // Only a valid variant is assigned. Assigning screenshot.toString() in every row would turn
    // "no screenshot" into "empty screenshot" and add an image part where none is expected.
    if (screenshot.isValid())
        request.screenshotBase64 = screenshot.toString();
    const Outcome outcome = run(*client, request);
    QVERIFY(outcome.result && outcome.result->ok());
    QCOMPARE(outcome.calls, 1);

    const QList<RecordedRequest> sent = m_server.requests(routeOf(which));
    QCOMPARE(sent.size(), 1);
    const RecordedRequest &r = sent.first();
    QCOMPARE(r.header("content-type"), QByteArray("application/json"));
    // Each provider must get its own kind of key header and not the other one as well, so both
    // presence and absence are checked.
    if (anthropic) {
        QCOMPARE(r.header("x-api-key"), QByteArray("sk-test"));
        QCOMPARE(r.header("anthropic-version"), QByteArray("2023-06-01"));
        QVERIFY(!r.hasHeader("authorization"));
    } else {
        QCOMPARE(r.header("authorization"), QByteArray("Bearer sk-test"));
        QVERIFY(!r.hasHeader("x-api-key"));
    }

    const QJsonObject body = QJsonDocument::fromJson(r.body).object();
    QCOMPARE(body.value("model").toString(), model);
    QCOMPARE(body.value("max_tokens").toInt(), 2048);
    // Anthropic requests must leave the temperature out altogether; the other three send 0.2.
    QCOMPARE(body.contains("temperature"), !anthropic);
    if (!anthropic)
        QCOMPARE(body.value("temperature").toDouble(), 0.2);

    const QJsonArray messages = body.value("messages").toArray();
    QJsonValue content;
    if (anthropic) {
        // With four keys in total, the body can hold only model, max_tokens, system and messages,
        // so an extra field fails the test.
        QCOMPARE(body.keys().size(), 4);
        QCOMPARE(body.value("system").toString(), LLMPrompts::rodazSystemPrompt());
        QCOMPARE(messages.size(), 1);
        // The system prompt is a field of its own here, so the user's message is the first and
        // only entry. In the chat format below it takes entry 0 and the user's message moves to
        // entry 1.
        content = messages.at(0).toObject().value("content");
    } else {
        // The four here are model, max_tokens, temperature and messages.
        QCOMPARE(body.keys().size(), 4);
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.at(0).toObject(), (QJsonObject{{"role", "system"}, {"content", LLMPrompts::rodazSystemPrompt()}}));
        QCOMPARE(messages.at(1).toObject().value("role").toString(), QStringLiteral("user"));
        content = messages.at(1).toObject().value("content");
    }

    const QString userText = userTextOf(request);
    if (image.isEmpty()) {
        QVERIFY(content.isString());
        QCOMPARE(content.toString(), userText);
        return;
    }
    // With a picture the content becomes an array whose order matters: text first, then the image.
    // The screenshot note is added to the text only in this form.
    const QJsonArray parts = content.toArray();
    QCOMPARE(parts.size(), 2);
    QCOMPARE(parts.at(0).toObject(),
             (QJsonObject{{"type", "text"}, {"text", userText + LLMPrompts::screenshotNote()}}));
    const QJsonObject imagePart = parts.at(1).toObject();
    QCOMPARE(imagePart.value("type").toString(), image);
    // The chat format carries the picture as a data URL, while Anthropic takes the bare base64
    // text with the media type in a separate field.
    if (image == QLatin1String("image_url")) {
        QCOMPARE(imagePart.value("image_url").toObject(),
                 (QJsonObject{{"url", QStringLiteral("data:image/png;base64,") + screenshot.toString()}}));
    } else {
        QCOMPARE(imagePart.value("source").toObject(),
                 (QJsonObject{{"type", "base64"}, {"media_type", "image/png"}, {"data", screenshot.toString()}}));
    }
}

void TestScriptClients::replies_data()
{
    QTest::addColumn<int>("provider");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // The word picks the branch in replies(), and with it which accessor of the failure must be
    // set: llmError() for apiError and invalidResponse, platformError() for reader, parseError()
    // for invalidJSON.
    QTest::addColumn<QString>("outcome"); // ok, apiError, invalidResponse, reader, invalidJSON
    QTest::addColumn<QString>("description"); // for ok: the script

    const int groq = int(LLMProvider::groq), openai = int(LLMProvider::openai);
    const int anthropic = int(LLMProvider::anthropic), openrouter = int(LLMProvider::openrouter);
    const QByteArray errorJson = R"({"error":{"message":"Rate limit reached","type":"tokens"}})";
    // The bytes 0xff and 0xfe never occur in UTF-8, so this cannot be decoded as text. With an
    // error status the description then ends after the colon; with status 200 it counts as a
    // reader error.
    const QByteArray notUtf8 = "\xff\xfe\xfd not text";

    QTest::newRow("Groq script") << groq << 200 << goodReply(LLMProvider::groq) << "ok" << "xdg-open ~";
    // Success is not tied to status 200 alone.
    QTest::newRow("OpenAI status 201") << openai << 201 << goodReply(LLMProvider::openai) << "ok" << "xdg-open ~";
    QTest::newRow("Anthropic script") << anthropic << 200 << goodReply(LLMProvider::anthropic) << "ok" << "xdg-open ~";
    QTest::newRow("OpenRouter script") << openrouter << 200 << goodReply(LLMProvider::openrouter) << "ok"
                                       << "xdg-open ~";
    // Neither text part is valid JSON by itself. Joined without a separator they form one script
    // object, and the part in between, which has no text, is passed over.
    QTest::newRow("OpenRouter joins text parts")
        << openrouter << 200
        << chatReply(R"([{"type":"text","text":"{\"scriptType\":\"shellScript\","},)"
                     R"({"type":"reasoning"},{"type":"text","text":"\"script\":\"ls\",\"explanation\":\"e\"}"}])")
        << "ok" << "ls";

    QTest::newRow("Groq 429 with JSON error") << groq << 429 << errorJson << "apiError"
                                              << "Groq API error (429): " + QString::fromUtf8(errorJson);
    QTest::newRow("Groq 429 plain") << groq << 429 << QByteArray("Too Many Requests") << "apiError"
                                    << "Groq API error (429): Too Many Requests";
    QTest::newRow("OpenAI 500 with JSON error") << openai << 500 << errorJson << "apiError"
                                                << "OpenAI API error (500): " + QString::fromUtf8(errorJson);
    // An empty body adds nothing, but the colon and the space after it stay.
    QTest::newRow("OpenAI 500 empty") << openai << 500 << QByteArray() << "apiError" << "OpenAI API error (500): ";
    QTest::newRow("Anthropic 401") << anthropic << 401 << QByteArray(R"({"type":"error"})") << "apiError"
                                   << R"(Anthropic API error (401): {"type":"error"})";
    QTest::newRow("OpenRouter 500 not UTF-8") << openrouter << 500 << notUtf8 << "apiError"
                                              << "OpenRouter API error (500): ";
    // Of the 1000 characters only the first 200 may reach the description.
    QTest::newRow("OpenRouter 502 long body")
        << openrouter << 502 << QByteArray(1000, 'z') << "apiError"
        << "OpenRouter API error (502): " + QString(200, QLatin1Char('z'));

    // Only the beginning of the message, as replies() compares this kind with startsWith() and
    // prints the full text on failure.
    const QString reader = QStringLiteral("The data couldn't be read because it isn't in the correct format");
    QTest::newRow("OpenAI 200 not JSON") << openai << 200 << QByteArray("<html>busy</html>") << "reader" << reader;
    QTest::newRow("Groq 200 empty body") << groq << 200 << QByteArray() << "reader" << reader;
    QTest::newRow("Anthropic 200 not UTF-8") << anthropic << 200 << notUtf8 << "reader" << reader;

    QTest::newRow("OpenAI empty choices") << openai << 200 << QByteArray(R"({"choices":[]})") << "invalidResponse"
                                          << "OpenAI returned an unexpected response format.";
    // OpenRouter accepts content given as parts, as the joining row above shows; for OpenAI the
    // same form is an unexpected format.
    QTest::newRow("OpenAI content as parts")
        << openai << 200 << chatReply(R"([{"type":"text","text":"hi"}])") << "invalidResponse"
        << "OpenAI returned an unexpected response format.";
    // The first choice would be usable, but one entry that is not an object makes the whole list
    // invalid.
    QTest::newRow("Groq choices not all objects")
        << groq << 200 << QByteArray(R"({"choices":[{"message":{"content":"x"}},7]})") << "invalidResponse"
        << "Groq returned an unexpected response format.";
    QTest::newRow("Groq top level array") << groq << 200 << QByteArray("[1,2]") << "invalidResponse"
                                          << "Groq returned an unexpected response format.";
    QTest::newRow("Anthropic block without text")
        << anthropic << 200 << QByteArray(R"({"content":[{"type":"tool_use"}]})") << "invalidResponse"
        << "Anthropic returned an unexpected response format.";
    QTest::newRow("OpenRouter no choices") << openrouter << 200 << QByteArray(R"({"error":"x"})") << "invalidResponse"
                                           << "OpenRouter returned an unexpected response format.";
    QTest::newRow("OpenRouter content number") << openrouter << 200 << chatReply("42") << "invalidResponse"
                                               << "OpenRouter returned an unexpected response format.";
    // A list of parts is a valid shape for OpenRouter even when none has text. The joined text is
    // then empty and fails one step later, as script JSON, so nothing follows the colon.
    QTest::newRow("OpenRouter parts without text") << openrouter << 200 << chatReply(R"([{"type":"image"}])")
                                                   << "invalidJSON" << "LLM returned invalid JSON: ";
    // The envelope is fine here and only the model's text is not a script, so the description
    // quotes that text.
    QTest::newRow("Groq prose reply") << groq << 200 << chatReply(jsonText("I can't help with that.")) << "invalidJSON"
                                      << "LLM returned invalid JSON: I can't help with that.";
}

void TestScriptClients::replies()
{
    QFETCH(int, provider);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, outcome);
    QFETCH(QString, description);
    const auto which = LLMProvider(provider);
    m_server.setReply(routeOf(which), FakeReply::json(body, status));

    // No state is passed: none of these rows depends on a stored setting, not even those for
    // OpenRouter.
    auto client = LLMServiceFactory::service(which, nullptr);
    const Outcome result = run(*client, sampleRequest());
    QVERIFY(result.result);
    QCOMPARE(result.calls, 1);
    if (outcome == QLatin1String("ok")) {
        // The message has its own ok() test so that error() is not called on a successful result.
        QVERIFY2(result.result->ok(), qPrintable(result.result->ok() ? QString() : result.result->error().description()));
        QCOMPARE(result.result->value().script, description);
        return;
    }
    QVERIFY(!result.result->ok());
    // Bound to the outcome held in the local variable above, so the reference stays valid for the
    // rest of the test.
    const LLMFailure &failure = result.result->error();
    if (outcome == QLatin1String("apiError")) {
        QVERIFY(failure.llmError());
        QCOMPARE(failure.llmError()->kind(), LLMError::Kind::apiError);
        QCOMPARE(failure.llmError()->status(), status);
        QCOMPARE(failure.description(), description);
    } else if (outcome == QLatin1String("invalidResponse")) {
        QVERIFY(failure.llmError());
        QCOMPARE(failure.llmError()->kind(), LLMError::Kind::invalidResponse);
        QCOMPARE(failure.description(), description);
    } else if (outcome == QLatin1String("reader")) {
        // The accessors return pointers, so each is verified before it is followed; a failure of
        // the wrong sort then ends the test instead of crashing it.
        QVERIFY(failure.platformError());
        QCOMPARE(failure.platformError()->kind, PlatformError::Kind::jsonReader);
        QVERIFY2(failure.description().startsWith(description), qPrintable(failure.description()));
    } else {
        QVERIFY(failure.parseError());
        QCOMPARE(failure.description(), description);
    }
}

void TestScriptClients::emptyKeySendsNothing_data()
{
    QTest::addColumn<int>("provider");
    QTest::addColumn<QString>("description");
    QTest::newRow("Groq") << int(LLMProvider::groq) << "No API key configured for Groq. Add it in Settings > Rodaz.";
    QTest::newRow("OpenAI") << int(LLMProvider::openai)
                            << "No API key configured for OpenAI. Add it in Settings > Rodaz.";
    QTest::newRow("Anthropic") << int(LLMProvider::anthropic)
                               << "No API key configured for Anthropic. Add it in Settings > Rodaz.";
    QTest::newRow("OpenRouter") << int(LLMProvider::openrouter)
                                << "No API key configured for OpenRouter. Add it in Settings > Rodaz.";
}

void TestScriptClients::emptyKeySendsNothing()
{
    QFETCH(int, provider);
    QFETCH(QString, description);
    auto client = LLMServiceFactory::service(LLMProvider(provider), nullptr);
    ScriptRequest request = sampleRequest();
    // Only a key of length zero counts as missing; blankKeyIsSent() covers one made of spaces.
    request.apiKey.clear();
    const Outcome outcome = run(*client, request);
    QVERIFY(outcome.result && !outcome.result->ok());
    QCOMPARE(outcome.calls, 1);
    QCOMPARE(outcome.result->error().llmError()->kind(), LLMError::Kind::noAPIKey);
    QCOMPARE(outcome.result->error().description(), description);
    // Counted over all routes, so a request sent to the wrong provider would show up too.
    QCOMPARE(m_server.requests().size(), 0);
}

void TestScriptClients::blankKeyIsSent()
{
    // The 401 can come only from the server, so finding it in the error shows that the key of
    // three spaces was sent and not treated as missing.
    m_server.setReply(routeOf(LLMProvider::groq), FakeReply::json(R"({"error":{"message":"Invalid API Key"}})", 401));
    GroqLLMService client;
    ScriptRequest request = sampleRequest();
    request.apiKey = QStringLiteral("   ");
    const Outcome outcome = run(client, request);
    QVERIFY(outcome.result && !outcome.result->ok());
    QCOMPARE(outcome.result->error().llmError()->status(), 401);
    QCOMPARE(m_server.requestCount(routeOf(LLMProvider::groq)), 1);
}

void TestScriptClients::keyWithALineBreakIsNotSent()
{
    GroqLLMService client;
    ScriptRequest request = sampleRequest();
    // CR LF ends a header line in HTTP, so this key would turn into two headers if written out
    // unchanged. The client must report a transport error and send no request.
    request.apiKey = QStringLiteral("abc\r\nX-Injected: 1");
    const Outcome outcome = run(client, request);
    QVERIFY(outcome.result && !outcome.result->ok());
    QCOMPARE(outcome.calls, 1);
    QCOMPARE(outcome.result->error().platformError()->kind, PlatformError::Kind::transport);
    // The error text may be shown or logged, so it must not repeat any of the key.
    QVERIFY(!outcome.result->error().description().contains(QLatin1String("abc")));
    QCOMPARE(m_server.requests().size(), 0);
}

void TestScriptClients::transportFailures_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("description");

    QTest::newRow("time-out") << "delay" << int(PlatformError::Kind::timedOut) << "The request timed out.";
    // The empty description means that the wording is not fixed: the test then asks only for some
    // text, as the message for a dropped connection may vary.
    QTest::newRow("dropped connection") << "drop" << int(PlatformError::Kind::transport) << "";
    QTest::newRow("reply far too large") << "huge" << int(PlatformError::Kind::transport)
                                         << "The reply was larger than 4 MB and was not read.";
}

void TestScriptClients::transportFailures()
{
    QFETCH(QString, what);
    QFETCH(int, kind);
    QFETCH(QString, description);

    // Starts from a reply that would succeed, so the one thing changed below causes the failure.
    // In the "huge" case the content alone is 1024 bytes over the limit, before the JSON around it
    // is counted.
    FakeReply reply = FakeReply::json(goodReply(LLMProvider::openai));
    if (what == QLatin1String("delay"))
        reply.delayMs = 5000;
    else if (what == QLatin1String("drop"))
        reply.closeWithoutReply = true;
    else
        reply.body = chatReply(jsonText(QByteArray(ModelRequest::kMaxReplyBytes + 1024, 'x')));
    m_server.setReply(routeOf(LLMProvider::openai), reply);

    OpenAILLMService client;
    // Only the silent server is to run into the time limit; the others keep
    // the usual one, which a loaded machine's 4 MB reply stays far below.
    if (what == QLatin1String("delay"))
        client.setTimeout(std::chrono::milliseconds(400));
    const Outcome outcome = run(client, sampleRequest());
    QVERIFY(outcome.result && !outcome.result->ok());
    QCOMPARE(outcome.calls, 1);
    const PlatformError *error = outcome.result->error().platformError();
    QVERIFY(error);
    QCOMPARE(int(error->kind), kind);
    // Checked for every row, including those that compare no exact text, so that a failure never
    // reaches the user without words.
    QVERIFY(!error->text.isEmpty());
    if (!description.isEmpty())
        QCOMPARE(error->text, description);
}

void TestScriptClients::openRouterSendsTheModelTheStateHolds_data()
{
    QTest::addColumn<QString>("stored"); // raw text in the settings file, empty for none
    QTest::addColumn<int>("chosen");     // -1: nothing chosen in this run
    QTest::addColumn<QString>("model");

    QTest::newRow("never chosen") << "" << -1 << "anthropic/claude-opus-4.7";
    QTest::newRow("chosen now") << "" << int(OpenRouterModel::gpt4o) << "openai/gpt-4o";
    QTest::newRow("stored earlier") << "anthropic/claude-sonnet-4.6" << -1 << "anthropic/claude-sonnet-4.6";
    // Text that matches no known model must fall back to the default and not be sent as it stands.
    QTest::newRow("stored text the settings reject") << "some/unknown-model" << -1 << "anthropic/claude-opus-4.7";
}

void TestScriptClients::openRouterSendsTheModelTheStateHolds()
{
    QFETCH(QString, stored);
    QFETCH(int, chosen);
    QFETCH(QString, model);

    StateFixture fixture;
    // Written as raw text before make() is called, which allows values that the typed setter could
    // not store, and puts them in place before the state is used.
    if (!stored.isEmpty())
        fixture.settings->setValue(QStringLiteral("selectedOpenRouterModel"), stored);
    AppState *state = fixture.make();
    // -1 leaves the setter uncalled, so those rows show what a state holds without any choice in
    // this run.
    if (chosen >= 0)
        state->setSelectedOpenRouterModel(OpenRouterModel(chosen));
    QCOMPARE(rawValue(state->selectedOpenRouterModel()), model); // what the settings show

    OpenRouterLLMService client(state);
    // The same name is checked at three points: in the state, in the client and in the request
    // body. A mismatch thus shows at which step the model was lost.
    QCOMPARE(client.model(), model);
    m_server.setReply(routeOf(LLMProvider::openrouter), FakeReply::json(goodReply(LLMProvider::openrouter)));
    QVERIFY(run(client, sampleRequest()).result);
    const QList<RecordedRequest> sent = m_server.requests(routeOf(LLMProvider::openrouter));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(QJsonDocument::fromJson(sent.first().body).object().value("model").toString(), model);
}

void TestScriptClients::openRouterLogsEveryResponse()
{
    OpenRouterLLMService client(nullptr);
    {
        // Each block has a capture of its own, so the exact line lists hold only what its single
        // request logged.
        LogCapture log("orvel.ai");
        m_server.setReply(routeOf(LLMProvider::openrouter), FakeReply::json("oops", 500));
        QVERIFY(run(client, sampleRequest()).result);
        // An error status logs the response line and nothing more; the 4 is the length of "oops".
        QCOMPARE(log.lines(), QStringList{QStringLiteral("[OpenRouter] HTTP 500, body length=4, preview=oops")});
    }
    {
        LogCapture log("orvel.ai");
        const QByteArray body = R"({"choices":[]})";
        m_server.setReply(routeOf(LLMProvider::openrouter), FakeReply::json(body));
        QVERIFY(run(client, sampleRequest()).result);
        // Status 200 with an unusable shape logs two lines in this order: first the response,
        // whose body is 14 bytes, then the reason it was rejected.
        QCOMPARE(log.lines(), (QStringList{
                                  QStringLiteral("[OpenRouter] HTTP 200, body length=14, preview=") + body,
                                  QStringLiteral("[OpenRouter] Unexpected JSON structure: ") + body,
                              }));
    }
    {
        LogCapture log("orvel.ai");
        // Spaces after the closing brace are still valid JSON, so the content, a boolean, remains
        // the only fault. They bring the body to 680 bytes, beyond both cuts: 300 characters for
        // the preview and 500 for the line about the content.
        const QByteArray body = chatReply("true") + QByteArray(600, ' ');
        m_server.setReply(routeOf(LLMProvider::openrouter), FakeReply::json(body));
        QVERIFY(run(client, sampleRequest()).result);
        QCOMPARE(log.lines().size(), 2);
        QCOMPARE(log.lines().at(0), QStringLiteral("[OpenRouter] HTTP 200, body length=%1, preview=%2")
                                        .arg(body.size())
                                        .arg(QString::fromUtf8(body.left(300))));
        QCOMPARE(log.lines().at(1), QStringLiteral("[OpenRouter] Unexpected content format: ")
                                        + QString::fromUtf8(body.left(500)));
    }
}

void TestScriptClients::factoryMakesANewClientOfTheProvidersType()
{
    auto groq = LLMServiceFactory::service(LLMProvider::groq, nullptr);
    auto again = LLMServiceFactory::service(LLMProvider::groq, nullptr);
    QVERIFY(dynamic_cast<GroqLLMService *>(groq.get()));
    // Both clients are alive at this point, so different addresses prove that they are different
    // objects.
    QVERIFY(groq.get() != again.get());
    // dynamic_cast gives null for any other type. The temporary owner lives until the end of the
    // full expression, so the pointer is still valid when tested.
    QVERIFY(dynamic_cast<OpenAILLMService *>(LLMServiceFactory::service(LLMProvider::openai, nullptr).get()));
    QVERIFY(dynamic_cast<AnthropicLLMService *>(LLMServiceFactory::service(LLMProvider::anthropic, nullptr).get()));
    QVERIFY(dynamic_cast<OpenRouterLLMService *>(LLMServiceFactory::service(LLMProvider::openrouter, nullptr).get()));
}

void TestScriptClients::destroyedContextDropsTheAnswer()
{
    FakeReply slow = FakeReply::json(goodReply(LLMProvider::groq));
    // Long enough for the client and then the context to be destroyed while the answer is still
    // outstanding.
    slow.delayMs = 300;
    m_server.setReply(routeOf(LLMProvider::groq), slow);

    auto client = std::make_unique<GroqLLMService>();
    auto context = std::make_unique<QObject>();
    int calls = 0;
    client->generateScript(sampleRequest(), context.get(), [&calls](const ScriptResult &) { ++calls; });
    client.reset(); // a client may go before its answer
    // Waiting for the request proves that it went out although the client is gone; otherwise zero
    // calls could simply mean that nothing was sent.
    QVERIFY(m_server.waitForRequests(routeOf(LLMProvider::groq), 1));
    context.reset();
    // Twice the reply's delay, so the answer has had time to arrive and a callback that ignored
    // the destroyed context would be counted.
    QTest::qWait(600);
    QCOMPARE(calls, 0);
}

QTEST_GUILESS_MAIN(TestScriptClients)
#include "tst_scriptclients.moc"
