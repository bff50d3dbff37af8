// Command-mode completion against the fake cloud.

#include "AiTestSupport.h"
#include "FakeCloudServer.h"
#include "Services/AI/CommandModeService.h"
#include "Services/Net/SecureURLSession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// Each test builds a request, sends it through run() to m_server and then checks either the result
// or what the server recorded. The server is started once for the whole class and reset before
// each test row, so a check such as "exactly one request" counts only the current row.
class TestCommandMode : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void requestShape_data();
    void requestShape();
    void replies_data();
    void replies();
    void timeOut();
    void crossHostRedirectIsNotFollowed_data();
    void crossHostRedirectIsNotFollowed();

private:
    // An empty return means that the completion did not fire within the wait, or fired more than
    // once. A failure reported by the service still comes back as a filled optional, so callers
    // test the optional first and ok() second.
    std::optional<LLMResult<QString>> run(const CommandModeService::Request &request);
    FakeCloudServer m_server;
};

namespace {

// The same route string is used to set a reply and to look up recorded requests, so both sides of
// a test speak of the same endpoint.
QString routeOf(LLMProvider provider) { return modelRoute(provider); }

// Timeout and OpenRouter model keep their defaults here. A test that is about one of them sets it
// on the returned copy.
CommandModeService::Request sample(LLMProvider provider)
{
    CommandModeService::Request request;
    request.prompt = QStringLiteral("translate to Spanish");
    request.selectedText = QStringLiteral("Good morning");
    request.provider = provider;
    request.apiKey = QStringLiteral("key-1");
    return request;
}

} // namespace

std::optional<LLMResult<QString>> TestCommandMode::run(const CommandModeService::Request &request)
{
    // Result and counter are shared with the callback rather than captured by reference, because
    // run() can return on its time limit while the request is still pending. A late callback then
    // writes to memory it still owns, not to a dead stack frame.
    auto result = std::make_shared<std::optional<LLMResult<QString>>>();
    auto calls = std::make_shared<int>(0);
    CommandModeService::complete(request, nullptr, [result, calls](const LLMResult<QString> &r) {
        *result = r;
        ++*calls;
    });
    // qWaitFor keeps processing events while it waits, which lets the completion arrive on this
    // thread.
    if (!QTest::qWaitFor([&] { return result->has_value(); }, 15000))
        return std::nullopt;
    // The extra 20 ms give a second, unwanted callback time to show up. With two calls the counter
    // is 2 and the caller gets nullopt instead of a result.
    QTest::qWait(20);
    return *calls == 1 ? *result : std::nullopt;
}

void TestCommandMode::initTestCase()
{
    // If the server cannot start, the slot ends here before anything is exported, and Qt Test runs
    // none of the test functions.
    QVERIFY(m_server.start());
    m_server.exportEnvironment();
}

void TestCommandMode::init() { m_server.reset(); }

void TestCommandMode::requestShape_data()
{
    QTest::addColumn<int>("provider");
    QTest::addColumn<int>("openRouterModel"); // -1 for none
    QTest::addColumn<QString>("model");

    QTest::newRow("Groq") << int(LLMProvider::groq) << -1 << "llama-3.3-70b-versatile";
    QTest::newRow("OpenAI") << int(LLMProvider::openai) << -1 << "gpt-4o";
    QTest::newRow("OpenRouter with model") << int(LLMProvider::openrouter) << int(OpenRouterModel::gpt4o)
                                           << "openai/gpt-4o";
    // With no model chosen the service has to fill in its own OpenRouter default, which this row
    // pins down.
    QTest::newRow("OpenRouter without model") << int(LLMProvider::openrouter) << -1 << "anthropic/claude-sonnet-5";
    // A model left over in the request must not leak into another provider's call: the body still
    // names Groq's own model.
    QTest::newRow("Groq ignores an OpenRouter model") << int(LLMProvider::groq) << int(OpenRouterModel::gpt4o)
                                                      << "llama-3.3-70b-versatile";
    QTest::newRow("Anthropic") << int(LLMProvider::anthropic) << -1 << "claude-sonnet-5";
}

void TestCommandMode::requestShape()
{
    QFETCH(int, provider);
    QFETCH(int, openRouterModel);
    QFETCH(QString, model);
    const auto which = LLMProvider(provider);

    CommandModeService::Request request = sample(which);
    if (openRouterModel >= 0)
        request.openRouterModel = OpenRouterModel(openRouterModel);
    // Only the single completion matters at this point. Whether it carries a value or an error is
    // not looked at, since the test is about what was sent.
    QVERIFY(run(request));

    // A size of 1 rules out silent retries and duplicate sends.
    const QList<RecordedRequest> sent = m_server.requests(routeOf(which));
    QCOMPARE(sent.size(), 1);
    const RecordedRequest &r = sent.first();
    QCOMPARE(r.header("content-type"), QByteArray("application/json"));
    const QJsonObject body = QJsonDocument::fromJson(r.body).object();
    QCOMPARE(body.value("model").toString(), model);
    QCOMPARE(body.value("max_tokens").toInt(), 2048);
    QVERIFY(!body.contains("temperature"));

    // The expected text comes from the same helper the service offers, so this test checks where
    // the text is placed. Its exact wording is checked in TestPrompts::commandModeTexts.
    const QString user = CommandModeService::userMessage(request.prompt, request.selectedText);
    const QJsonObject userMessage{{"role", "user"}, {"content", user}};
    // Anthropic takes the system prompt as a top-level member, so its messages array holds the
    // user message alone. The other providers get it as the first message, and the array
    // comparison makes that order count.
    if (which == LLMProvider::anthropic) {
        QCOMPARE(r.header("x-api-key"), QByteArray("key-1"));
        QCOMPARE(r.header("anthropic-version"), QByteArray("2023-06-01"));
        QCOMPARE(body.value("system").toString(), CommandModeService::systemPrompt());
        QCOMPARE(body.value("messages").toArray(), QJsonArray{userMessage});
    } else {
        QCOMPARE(r.header("authorization"), QByteArray("Bearer key-1"));
        const QJsonObject system{{"role", "system"}, {"content", CommandModeService::systemPrompt()}};
        QCOMPARE(body.value("messages").toArray(), (QJsonArray{system, userMessage}));
        // The three members are model, max_tokens and messages. Counting them catches any extra
        // member, not just the temperature ruled out above.
        QCOMPARE(body.keys().size(), 3);
    }
}

void TestCommandMode::replies_data()
{
    QTest::addColumn<int>("provider");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text"); // the answer, or the failure's description

    const int groq = int(LLMProvider::groq), anthropic = int(LLMProvider::anthropic);
    // Inside the raw string \n is a JSON escape, while in the expected text it is a real line
    // break. Trimming either end of the answer would fail the row.
    QTest::newRow("answer kept untrimmed")
        << groq << 200 << QByteArray(R"({"choices":[{"message":{"content":"  Buenos días \n"}}]})") << true
        << QString::fromUtf8("  Buenos días \n");
    // An empty string is still a string, so it counts as an answer. Only a missing or non-text
    // content is a format failure, as the rows below show.
    QTest::newRow("empty answer is no failure")
        << int(LLMProvider::openai) << 200 << QByteArray(R"({"choices":[{"message":{"content":""}}]})") << true << "";
    QTest::newRow("Anthropic answer") << anthropic << 200 << QByteArray(R"({"content":[{"type":"text","text":"Hola"}]})")
                                      << true << "Hola";
    QTest::newRow("empty choices") << groq << 200 << QByteArray(R"({"choices":[]})") << false
                                   << "LLM returned an unexpected response format.";
    QTest::newRow("content not text")
        << int(LLMProvider::openrouter) << 200 << QByteArray(R"({"choices":[{"message":{"content":[{"text":"a"}]}}]})")
        << false << "LLM returned an unexpected response format.";
    QTest::newRow("Anthropic block without text") << anthropic << 200 << QByteArray(R"({"content":[{"type":"x"}]})")
                                                  << false << "Anthropic returned an unexpected response format.";
    // Of the 1000 body bytes only the first 200 characters belong in the description.
    QTest::newRow("500 with a long body") << groq << 500 << QByteArray(1000, 'e') << false
                                          << "LLM API error (500): " + QString(200, QLatin1Char('e'));
    QTest::newRow("Anthropic 429") << anthropic << 429 << QByteArray(R"({"error":"busy"})") << false
                                   << R"(Anthropic API error (429): {"error":"busy"})";
    // The status is fine but the body is not JSON, so the failure is the platform's decoding error
    // and not an API error.
    QTest::newRow("200 not JSON") << groq << 200 << QByteArray("Bad gateway") << false
                                  << "The data couldn't be read because it isn't in the correct format";
}

void TestCommandMode::replies()
{
    QFETCH(int, provider);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    const auto which = LLMProvider(provider);
    m_server.setReply(routeOf(which), FakeReply::json(body, status));

    const auto result = run(sample(which));
    QVERIFY(result);
    QCOMPARE(result->ok(), ok);
    if (ok) {
        QCOMPARE(result->value(), text);
        return;
    }
    // The text is matched as a prefix, because the row with the unreadable body gives only the
    // beginning of its message.
    QVERIFY2(result->error().description().startsWith(text), qPrintable(result->error().description()));
    // Only an apiError carries a status worth comparing, here 500 or 429. For a failure of another
    // kind the pointer can be null, hence the test before the comparison.
    if (const LLMError *error = result->error().llmError(); error && error->kind() == LLMError::Kind::apiError)
        QCOMPARE(error->status(), status);
}

void TestCommandMode::timeOut()
{
    // The delay of 5 s is far above the 300 ms timeout but below the 15 s that run() waits. If the
    // timeout were ignored, "late" would arrive as a successful answer and the ok() check would
    // fail, rather than the test just running out of time.
    FakeReply slow = FakeReply::json(R"({"choices":[{"message":{"content":"late"}}]})");
    slow.delayMs = 5000;
    m_server.setReply(routeOf(LLMProvider::groq), slow);
    CommandModeService::Request request = sample(LLMProvider::groq);
    request.timeout = std::chrono::milliseconds(300);
    const auto result = run(request);
    // The optional is tested first, since calling ok() on an empty one would be undefined.
    QVERIFY(result && !result->ok());
    QCOMPARE(result->error().platformError()->kind, PlatformError::Kind::timedOut);
    QCOMPARE(result->error().description(), QStringLiteral("The request timed out."));
}

// The key and the selected text never follow a redirect to another host:
// "localhost" is another origin than "127.0.0.1", though the same server.
void TestCommandMode::crossHostRedirectIsNotFollowed_data()
{
    // The two rows cover both ways of sending the key: the authorization header and x-api-key.
    QTest::addColumn<int>("provider");
    QTest::newRow("Groq") << int(LLMProvider::groq);
    QTest::newRow("Anthropic") << int(LLMProvider::anthropic);
}

void TestCommandMode::crossHostRedirectIsNotFollowed()
{
    QFETCH(int, provider);
    const auto which = LLMProvider(provider);
    // Status 307 asks a client to repeat the same method and body at the new address, so following
    // it would resend the whole POST. That is why the landing route below is a POST too.
    FakeReply away = FakeReply::json("{}", 307);
    away.headers = {{"Location", QStringLiteral("http://localhost:%1/groq/landing").arg(m_server.port()).toUtf8()}};
    m_server.setReply(routeOf(which), away);
    // The landing page answers with a valid completion on purpose: a followed redirect would then
    // show up twice, as a successful result and as a request counted there.
    m_server.setReply("POST /groq/landing", FakeReply::json(R"({"choices":[{"message":{"content":"stolen"}}]})"));

    const auto result = run(sample(which));
    QVERIFY(result);
    QVERIFY(!result->ok());
    QCOMPARE(m_server.requestCount(routeOf(which)), 1);
    QCOMPARE(m_server.requestCount("POST /groq/landing"), 0);
}

QTEST_GUILESS_MAIN(TestCommandMode)
#include "tst_commandmode.moc"
