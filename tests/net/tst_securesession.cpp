/*
 * Checks the rules of the shared network session against a local fake server, and how service
 * addresses are chosen from environment variables. The session tests set an answer for a path,
 * fetch it through get() and then read from the server's record what was really sent. One server
 * serves the whole run and is not reset between tests, so each test uses paths of its own to keep
 * its request counts right.
 */
#include "FakeCloudServer.h"
#include "Services/Net/Endpoints.h"
#include "Services/Net/SecureURLSession.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

class TestSecureSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cookiesAreNeverSentBack();
    void cacheableResponsesAreFetchedAgain();
    void redirectsStayOnTheSameOrigin();
    void endpointOverrides_data();
    void endpointOverrides();
    void urlsKeepTheBasePath();

private:
    QByteArray get(const QUrl &url);
    FakeCloudServer m_fake;
};

// Runs once before the other tests; if the server doesn't start, Qt Test skips them all.
void TestSecureSession::initTestCase()
{
    QVERIFY(m_fake.start());
}

// Makes an asynchronous request look like a plain call by running the event loop until the reply
// finishes, for at most five seconds. On a timeout it returns a word that matches none of the
// expected bodies.
QByteArray TestSecureSession::get(const QUrl &url)
{
    QNetworkReply *reply = SecureURLSession::shared()->get(SecureURLSession::request(url));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!finished.wait(5000))
        return "timeout";
    // Deletion waits until control is back in an event loop, so the body can still be read on the
    // next line.
    reply->deleteLater();
    return reply->readAll();
}

// Path=/ makes the cookie valid for the second request to the same address, so a session that kept
// cookies would send it there.
void TestSecureSession::cookiesAreNeverSentBack()
{
    FakeReply withCookie = FakeReply::json("{}");
    withCookie.headers = {{"Set-Cookie", "session=abc123; Path=/"}};
    m_fake.setReply("GET /groq/cookie", withCookie);
    const QUrl url = m_fake.baseUrl("groq").toString() + "/cookie";
    get(url);
    get(url);
    const QList<RecordedRequest> requests = m_fake.requests("GET /groq/cookie");
    // Also guards the index below: with fewer than two requests the test ends here.
    QCOMPARE(requests.size(), 2);
    QVERIFY(!requests[1].hasHeader("cookie"));
}

// The answer may be kept for an hour, so a cache would serve the second fetch without asking the
// server. The ETag covers the milder case, where a cache asks again but sends If-None-Match.
void TestSecureSession::cacheableResponsesAreFetchedAgain()
{
    FakeReply cacheable = FakeReply::json(R"({"n":1})");
    cacheable.headers = {{"Cache-Control", "public, max-age=3600"}, {"ETag", "\"v1\""}};
    m_fake.setReply("GET /openai/cached", cacheable);
    const QUrl url = m_fake.baseUrl("openai").toString() + "/cached";
    QCOMPARE(get(url), QByteArray(R"({"n":1})"));
    QCOMPARE(get(url), QByteArray(R"({"n":1})"));
    const QList<RecordedRequest> requests = m_fake.requests("GET /openai/cached");
    QCOMPARE(requests.size(), 2);
    QVERIFY(!requests[1].hasHeader("if-none-match"));
}

void TestSecureSession::redirectsStayOnTheSameOrigin()
{
    // "localhost" is another origin than "127.0.0.1", though the same server.
    FakeReply away = FakeReply::json("{}", 302);
    // Uses the fake server's own port, so a redirect that was followed would arrive there and be
    // counted.
    away.headers = {{"Location", QStringLiteral("http://localhost:%1/groq/landing").arg(m_fake.port()).toUtf8()}};
    m_fake.setReply("GET /groq/away", away);
    FakeReply here = FakeReply::json("{}", 302);
    // A location without a host is resolved against the request's address and so stays on the same
    // origin.
    here.headers = {{"Location", "/groq/landing"}};
    m_fake.setReply("GET /groq/here", here);
    m_fake.setReply("GET /groq/landing", FakeReply::json(R"({"landed":true})"));

    get(m_fake.baseUrl("groq").toString() + "/away");
    QCOMPARE(m_fake.requestCount("GET /groq/landing"), 0);
    QCOMPARE(get(m_fake.baseUrl("groq").toString() + "/here"), QByteArray(R"({"landed":true})"));
    QCOMPARE(m_fake.requestCount("GET /groq/landing"), 1);
}

// An override counts if it is https without credentials, or plain http to this machine. The other
// values fall back to the built-in address.
void TestSecureSession::endpointOverrides_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("unset") << "" << "https://api.groq.com";
    QTest::newRow("loopback http") << "http://127.0.0.1:8080/groq" << "http://127.0.0.1:8080/groq";
    QTest::newRow("localhost http") << "http://localhost:9/groq" << "http://localhost:9/groq";
    QTest::newRow("ipv6 loopback") << "http://[::1]:9/groq" << "http://[::1]:9/groq";
    QTest::newRow("https elsewhere") << "https://proxy.example.com/groq" << "https://proxy.example.com/groq";
    QTest::newRow("plain http elsewhere refused") << "http://example.com/groq" << "https://api.groq.com";
    // The host only begins like the loopback address; it is a name under example.com, so comparing
    // the beginning of the text would not be enough.
    QTest::newRow("loopback-looking host refused") << "http://127.0.0.1.example.com/" << "https://api.groq.com";
    QTest::newRow("credentials refused") << "https://user:pw@example.com" << "https://api.groq.com";
    QTest::newRow("not a url") << "::::" << "https://api.groq.com";
    QTest::newRow("other scheme") << "file:///etc/passwd" << "https://api.groq.com";
}

void TestSecureSession::endpointOverrides()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    // All rows run in one process, so the variable has to be read at each call; an address
    // remembered from an earlier row would fail the next one.
    qputenv("ORVEL_GROQ_URL", value.toUtf8());
    QCOMPARE(Endpoints::base(Endpoints::Service::groq).toString(), expected);
    qunsetenv("ORVEL_GROQ_URL");
}

void TestSecureSession::urlsKeepTheBasePath()
{
    // The base ends in a slash and the path begins with one, yet one slash is left between them.
    // The /elevenlabs part must survive, though ordinary URL resolution would replace it with a
    // path that starts with a slash.
    qputenv("ORVEL_ELEVENLABS_URL", "http://127.0.0.1:5000/elevenlabs/");
    QCOMPARE(Endpoints::url(Endpoints::Service::elevenLabs, "/v1/voices").toString(),
             QStringLiteral("http://127.0.0.1:5000/elevenlabs/v1/voices"));
    qunsetenv("ORVEL_ELEVENLABS_URL");
    QCOMPARE(Endpoints::url(Endpoints::Service::anthropic, "/v1/messages").toString(),
             QStringLiteral("https://api.anthropic.com/v1/messages"));
    QCOMPARE(Endpoints::url(Endpoints::Service::openRouter, "/api/v1/chat/completions").toString(),
             QStringLiteral("https://openrouter.ai/api/v1/chat/completions"));
}

QTEST_GUILESS_MAIN(TestSecureSession)
#include "tst_securesession.moc"
