#include "FakeCloudServer.h"
#include "Services/AI/ApiKeyTest.h"

#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpServer>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

QString routeOf(LLMProvider provider)
{
    switch (provider) {
    case LLMProvider::groq: return QStringLiteral("GET /groq/openai/v1/models");
    case LLMProvider::openai: return QStringLiteral("GET /openai/v1/models");
    case LLMProvider::anthropic: return QStringLiteral("POST /anthropic/v1/messages");
    case LLMProvider::openrouter: return QStringLiteral("GET /openrouter/api/v1/models");
    }
    return {};
}

} // namespace

// The key test's requests and how their answers read, against the fake.
class ApiKeyTestTest : public QObject
{
    Q_OBJECT

private:
    FakeCloudServer m_server;

    ApiKeyTest::Outcome runTest(LLMProvider provider, const QString &key, std::chrono::milliseconds timeout = 10s)
    {
        std::optional<ApiKeyTest::Outcome> outcome;
        QObject context;
        ApiKeyTest::run(provider, key, &context, [&](const ApiKeyTest::Outcome &o) { outcome = o; }, timeout);
        [&] { QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 15000); }();
        return outcome.value_or(ApiKeyTest::Outcome{});
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_server.exportEnvironment();
    }

    void init() { m_server.reset(); }

    void requestsCarryTheKey_data()
    {
        QTest::addColumn<int>("provider");
        QTest::newRow("groq") << int(LLMProvider::groq);
        QTest::newRow("openai") << int(LLMProvider::openai);
        QTest::newRow("anthropic") << int(LLMProvider::anthropic);
        QTest::newRow("openrouter") << int(LLMProvider::openrouter);
    }

    void requestsCarryTheKey()
    {
        QFETCH(int, provider);
        const auto p = LLMProvider(provider);
        m_server.setReply(routeOf(p), FakeReply::json("{}"));
        const auto outcome = runTest(p, QStringLiteral("key-123"));
        QVERIFY(outcome.success);
        QCOMPARE(outcome.message, QStringLiteral("Valid"));
        const auto requests = m_server.requests(routeOf(p));
        QCOMPARE(requests.size(), 1);
        const RecordedRequest &request = requests.first();
        if (p == LLMProvider::anthropic) {
            QCOMPARE(request.header("x-api-key"), QByteArray("key-123"));
            QCOMPARE(request.header("anthropic-version"), QByteArray("2023-06-01"));
            QVERIFY(!request.hasHeader("authorization"));
            const QJsonObject body = QJsonDocument::fromJson(request.body).object();
            QCOMPARE(body.value("model").toString(), QStringLiteral("claude-sonnet-5"));
            QCOMPARE(body.value("max_tokens").toInt(), 1);
            QCOMPARE(body.value("messages").toArray().first().toObject().value("content").toString(), QStringLiteral("hi"));
        } else {
            QCOMPARE(request.header("authorization"), QByteArray("Bearer key-123"));
        }
    }

    void answersRead_data()
    {
        QTest::addColumn<int>("provider");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");

        const int openai = int(LLMProvider::openai);
        const int anthropic = int(LLMProvider::anthropic);
        const int openrouter = int(LLMProvider::openrouter);
        QTest::newRow("401 with the service's message")
            << openai << 401 << QByteArray(R"({"error":{"message":"Incorrect API key provided"}})") << false
            << "Incorrect API key provided";
        QTest::newRow("401 without a body") << openai << 401 << QByteArray() << false << "Invalid API key";
        QTest::newRow("403") << openrouter << 403 << QByteArray("<html>") << false << "Access forbidden";
        QTest::newRow("429") << openai << 429 << QByteArray() << false << "Rate limited";
        QTest::newRow("502") << openrouter << 502 << QByteArray("bad gateway") << false << "HTTP 502";
        QTest::newRow("400 with a top-level message")
            << openrouter << 400 << QByteArray(R"({"message":"No such model"})") << false << "No such model";
        QTest::newRow("error that is not an object")
            << openai << 401 << QByteArray(R"({"error":"nope"})") << false << "Invalid API key";
        QTest::newRow("anthropic 200") << anthropic << 200 << QByteArray("{}") << true << "Valid";
        QTest::newRow("anthropic 400 passed the key check")
            << anthropic << 400 << QByteArray(R"({"error":{"message":"max_tokens too small"}})") << true << "Valid";
        QTest::newRow("anthropic 404") << anthropic << 404 << QByteArray() << true << "Valid";
        // Only 401 and 403 refuse an Anthropic key; other statuses say what they are.
        QTest::newRow("anthropic 429") << anthropic << 429 << QByteArray() << true << "Not refused: Rate limited";
        QTest::newRow("anthropic 401")
            << anthropic << 401 << QByteArray(R"({"error":{"message":"invalid x-api-key"}})") << false
            << "invalid x-api-key";
        QTest::newRow("anthropic 403") << anthropic << 403 << QByteArray() << false << "Access forbidden";
        QTest::newRow("anthropic 500") << anthropic << 500 << QByteArray() << true << "Not refused: HTTP 500";
        QTest::newRow("anthropic 529 overloaded")
            << anthropic << 529 << QByteArray(R"({"error":{"message":"Overloaded"}})") << true
            << "Not refused: Overloaded";
    }

    void answersRead()
    {
        QFETCH(int, provider);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, success);
        QFETCH(QString, message);
        const auto p = LLMProvider(provider);
        m_server.setReply(routeOf(p), FakeReply::json(body, status));
        const auto outcome = runTest(p, QStringLiteral("key"));
        QCOMPARE(outcome.success, success);
        QCOMPARE(outcome.message, message);
    }

    void noAnswerIsAFailure()
    {
        FakeReply slow = FakeReply::json("{}");
        slow.delayMs = 3000;
        m_server.setReply(routeOf(LLMProvider::anthropic), slow);
        const auto outcome = runTest(LLMProvider::anthropic, QStringLiteral("key"), 200ms);
        QVERIFY(!outcome.success);
        QVERIFY(!outcome.message.isEmpty());
        QVERIFY(outcome.message != QLatin1String("Valid"));
    }

    void droppedConnectionIsAFailure()
    {
        FakeReply dropped;
        dropped.closeWithoutReply = true;
        m_server.setReply(routeOf(LLMProvider::anthropic), dropped);
        const auto outcome = runTest(LLMProvider::anthropic, QStringLiteral("key"));
        QVERIFY(!outcome.success);
        QVERIFY(!outcome.message.isEmpty());
    }

    void closedPortIsAFailure()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        qputenv("ORVEL_OPENAI_URL", QStringLiteral("http://127.0.0.1:%1/openai").arg(port).toUtf8());
        const auto outcome = runTest(LLMProvider::openai, QStringLiteral("key"));
        m_server.exportEnvironment();
        QVERIFY(!outcome.success);
        QVERIFY(!outcome.message.isEmpty());
    }

    // The fake answers every provider's key test, and refuses on request in
    // each provider's own error form.
    void fakeRefusesOnRequest_data()
    {
        QTest::addColumn<int>("provider");
        QTest::addColumn<int>("refusal");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");
        const std::pair<const char *, LLMProvider> providers[] = {{"groq", LLMProvider::groq},
                                                                  {"openai", LLMProvider::openai},
                                                                  {"anthropic", LLMProvider::anthropic},
                                                                  {"openrouter", LLMProvider::openrouter}};
        for (const auto &[name, provider] : providers) {
            const bool anthropic = provider == LLMProvider::anthropic;
            QTest::addRow("%s accepted", name) << int(provider) << 0 << true << "Valid";
            QTest::addRow("%s 401", name) << int(provider) << 401 << false << "Invalid API Key";
            // Anthropic's key test counts only 401 and 403 as a refused key.
            const QString rateLimit = QStringLiteral("Rate limit reached. Please try again in 7s.");
            const QString serverError = QStringLiteral("Internal Server Error");
            QTest::addRow("%s 429", name) << int(provider) << 429 << anthropic
                                          << (anthropic ? "Not refused: " + rateLimit : rateLimit);
            QTest::addRow("%s 500", name) << int(provider) << 500 << anthropic
                                          << (anthropic ? "Not refused: " + serverError : serverError);
        }
    }

    void fakeRefusesOnRequest()
    {
        QFETCH(int, provider);
        QFETCH(int, refusal);
        QFETCH(bool, success);
        QFETCH(QString, message);
        m_server.setRefusal(refusal);
        const auto outcome = runTest(LLMProvider(provider), QStringLiteral("key"));
        QCOMPARE(outcome.success, success);
        QCOMPARE(outcome.message, message);
        QCOMPARE(m_server.requestCount(routeOf(LLMProvider(provider))), 1);
    }

    // The fake as a program: refusing from the start, then switched by a
    // request to its control address; a single request can ask for a refusal.
    void fakeProgramRefusesUntilSwitched()
    {
        QProcess fake;
        fake.start(QStringLiteral(ORVEL_BINARY_DIR "/orvel-fake-cloud"), {QStringLiteral("--refuse"), QStringLiteral("401")});
        QVERIFY(fake.waitForStarted());
        auto stop = qScopeGuard([&] {
            fake.kill();
            fake.waitForFinished();
            m_server.exportEnvironment();
        });
        QString openai;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                while (fake.canReadLine()) {
                    const QString line = QString::fromUtf8(fake.readLine()).trimmed();
                    if (line.startsWith(QLatin1String("export ORVEL_OPENAI_URL=")))
                        openai = line.section(QLatin1Char('='), 1);
                }
                return !openai.isEmpty();
            }(),
            10000);
        qputenv("ORVEL_OPENAI_URL", openai.toUtf8());
        const QUrl root = QUrl(openai).resolved(QUrl(QStringLiteral("/")));

        auto outcome = runTest(LLMProvider::openai, QStringLiteral("key"));
        QVERIFY(!outcome.success);
        QCOMPARE(outcome.message, QStringLiteral("Invalid API Key"));

        QNetworkAccessManager network;
        auto post = [&](const QString &path, const QByteArray &refuse) {
            QNetworkRequest request(root.resolved(QUrl(path)));
            request.setRawHeader("X-Fake-Refuse", refuse);
            QNetworkReply *reply = network.post(request, QByteArray());
            [&] { QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000); }();
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            reply->deleteLater();
            return status;
        };
        QCOMPARE(post(QStringLiteral("/fake/refuse"), "0"), 200);
        outcome = runTest(LLMProvider::openai, QStringLiteral("key"));
        QVERIFY(outcome.success);
        QCOMPARE(post(QStringLiteral("/openai/v1/chat/completions"), "500"), 500);
        QCOMPARE(post(QStringLiteral("/openai/v1/chat/completions"), "0"), 200);
        QCOMPARE(post(QStringLiteral("/fake/refuse"), "302"), 400);
    }
};

QTEST_GUILESS_MAIN(ApiKeyTestTest)
#include "tst_api_key_test.moc"
