#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QUrl>
#include <QUrlQuery>
#include <QWaitCondition>

#include <functional>
#include <memory>
#include <optional>

class QThread;
class FakeHttpServer;

// One request as the fake received it.
struct RecordedRequest {
    QByteArray method; // "GET", "POST", ...
    QString path;      // with the provider prefix, without the query: "/groq/openai/v1/models"
    QUrlQuery query;
    QList<std::pair<QByteArray, QByteArray>> headers; // names in lower case
    QByteArray body;

    QByteArray header(const QByteArray &name) const; // case-insensitive; empty when absent
    bool hasHeader(const QByteArray &name) const;
};

// One part of a multipart/form-data body.
struct FormPart {
    QString name;
    QString filename;     // empty for a text field
    QByteArray contentType;
    QByteArray data;
};

// What the fake answers.
struct FakeReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<std::pair<QByteArray, QByteArray>> headers;
    int delayMs = 0;         // answer after this long (the server keeps serving others)
    bool closeWithoutReply = false; // drop the connection instead of answering

    static FakeReply json(const QByteArray &body, int status = 200)
    {
        FakeReply reply;
        reply.status = status;
        reply.body = body;
        return reply;
    }
};

// A local stand-in for every cloud service Orvel talks to, on 127.0.0.1 and a
// free port, serving each provider under its own path prefix:
//   /groq  /elevenlabs  /openai  /anthropic  /openrouter
// It runs on a thread of its own, so a delayed answer never stalls the code
// under test. It records every request and answers from a script: replies
// queued for a route are used once each, in order; then the route's default;
// then the built-in defaults; anything else gets 404.
class FakeCloudServer : public QObject
{
    Q_OBJECT

public:
    explicit FakeCloudServer(QObject *parent = nullptr);
    ~FakeCloudServer() override;

    // Listens on 127.0.0.1 (port 0 picks a free one). False when it cannot.
    bool start(quint16 port = 0);
    quint16 port() const { return m_port; }

    // http://127.0.0.1:<port>/<provider>, e.g. baseUrl("groq").
    QUrl baseUrl(const QString &provider) const;
    // Points ORVEL_GROQ_URL and the other four at this server (qputenv), and
    // returns the same as "NAME=value" lines.
    QStringList exportEnvironment() const;

    using Handler = std::function<FakeReply(const RecordedRequest &)>;

    // route: "METHOD /path", e.g. "POST /groq/openai/v1/audio/transcriptions".
    void setReply(const QString &route, const FakeReply &reply);
    void enqueueReply(const QString &route, const FakeReply &reply);
    // Decides the reply for every request of the route; runs on the server thread.
    void setHandler(const QString &route, Handler handler);
    // Forgets scripted replies, recorded requests and a refusal (the built-in
    // defaults stay).
    void reset();

    // Refuses every provider request as the services do: 401 (a key they do
    // not know), 429 (rate limited, with Retry-After) or 500; 0 answers again.
    // A request that carries "X-Fake-Refuse: <status>" is refused the same
    // way on its own, and "POST /fake/refuse" with that header sets the
    // refusal for every request (0 lifts it), so a fake started as a program
    // can be switched by hand. A refusal outranks scripted replies.
    void setRefusal(int status);
    int refusal() const;
    static bool isRefusalStatus(int status) { return status == 401 || status == 429 || status == 500; }
    // The reply a refusal gives: the provider's own error form.
    static FakeReply refusalReply(const RecordedRequest &request, int status);
    static constexpr int kRetryAfterSeconds = 7;

    QList<RecordedRequest> requests() const;
    QList<RecordedRequest> requests(const QString &route) const;
    int requestCount(const QString &route) const;
    // Waits (serving the caller's event loop) until the route has seen count requests.
    bool waitForRequests(const QString &route, int count, int timeoutMs = 5000) const;

    static QList<FormPart> parseMultipart(const RecordedRequest &request);

    // What the built-in defaults answer for a route, or nothing.
    static std::optional<FakeReply> builtInReply(const RecordedRequest &request);

private:
    friend class FakeHttpServer;
    FakeReply replyFor(const RecordedRequest &request);

    mutable QMutex m_mutex;
    QHash<QString, QList<FakeReply>> m_queued;
    QHash<QString, FakeReply> m_defaults;
    QHash<QString, Handler> m_handlers;
    QList<RecordedRequest> m_requests;
    int m_refusal = 0;

    QThread *m_thread = nullptr;
    FakeHttpServer *m_server = nullptr;
    quint16 m_port = 0;
};
