#include "FakeCloudServer.h"

#include <QAbstractHttpServer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <optional>

// The HTTP side of the fake; lives on the fake's own thread.
class FakeHttpServer : public QAbstractHttpServer
{
public:
    explicit FakeHttpServer(FakeCloudServer *owner)
        : m_owner(owner)
    {
    }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        RecordedRequest recorded;
        switch (request.method()) {
        case QHttpServerRequest::Method::Get: recorded.method = "GET"; break;
        case QHttpServerRequest::Method::Post: recorded.method = "POST"; break;
        case QHttpServerRequest::Method::Put: recorded.method = "PUT"; break;
        case QHttpServerRequest::Method::Delete: recorded.method = "DELETE"; break;
        case QHttpServerRequest::Method::Patch: recorded.method = "PATCH"; break;
        case QHttpServerRequest::Method::Head: recorded.method = "HEAD"; break;
        default: recorded.method = "OTHER"; break;
        }
        recorded.path = request.url().path();
        recorded.query = request.query();
        for (const auto &h : request.headers())
            recorded.headers.append({h.first.toLower(), h.second});
        recorded.body = request.body();

        const FakeReply reply = m_owner->replyFor(recorded);
        auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
        QPointer<QTcpSocket> guard(socket);
        auto answer = [responder, reply, guard] {
            if (!guard)
                return;
            if (reply.closeWithoutReply) {
                guard->abort();
                return;
            }
            responder->writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
            if (!reply.contentType.isEmpty())
                responder->writeHeader("Content-Type", reply.contentType);
            for (const auto &h : reply.headers)
                responder->writeHeader(h.first, h.second);
            responder->writeHeader("Content-Length", QByteArray::number(reply.body.size()));
            responder->writeBody(reply.body);
        };
        if (reply.delayMs > 0)
            QTimer::singleShot(reply.delayMs, this, answer);
        else
            answer();
        return true;
    }

    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override {}

private:
    FakeCloudServer *m_owner;
};

namespace {

QString routeOf(const RecordedRequest &request)
{
    return QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path;
}

} // namespace

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    const QByteArray lower = name.toLower();
    for (const auto &h : headers) {
        if (h.first == lower)
            return h.second;
    }
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray &name) const
{
    const QByteArray lower = name.toLower();
    for (const auto &h : headers) {
        if (h.first == lower)
            return true;
    }
    return false;
}

FakeCloudServer::FakeCloudServer(QObject *parent)
    : QObject(parent)
{
}

FakeCloudServer::~FakeCloudServer()
{
    if (m_thread) {
        QMetaObject::invokeMethod(m_server, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread->quit();
        m_thread->wait();
        delete m_thread;
    }
}

bool FakeCloudServer::start(quint16 port)
{
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("FakeCloudServer"));
    m_server = new FakeHttpServer(this);
    m_server->moveToThread(m_thread);
    m_thread->start();
    QMetaObject::invokeMethod(
        m_server, [this, port] { m_port = m_server->listen(QHostAddress::LocalHost, port); },
        Qt::BlockingQueuedConnection);
    return m_port != 0;
}

QUrl FakeCloudServer::baseUrl(const QString &provider) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(provider));
}

QStringList FakeCloudServer::exportEnvironment() const
{
    const std::pair<const char *, const char *> vars[] = {
        {"ORVEL_GROQ_URL", "groq"},           {"ORVEL_ELEVENLABS_URL", "elevenlabs"},
        {"ORVEL_OPENAI_URL", "openai"},       {"ORVEL_ANTHROPIC_URL", "anthropic"},
        {"ORVEL_OPENROUTER_URL", "openrouter"},
    };
    QStringList lines;
    for (const auto &[name, provider] : vars) {
        const QByteArray value = baseUrl(QString::fromLatin1(provider)).toString().toUtf8();
        qputenv(name, value);
        lines.append(QString::fromLatin1(name) + QLatin1Char('=') + QString::fromUtf8(value));
    }
    return lines;
}

void FakeCloudServer::setReply(const QString &route, const FakeReply &reply)
{
    QMutexLocker lock(&m_mutex);
    m_defaults.insert(route, reply);
}

void FakeCloudServer::enqueueReply(const QString &route, const FakeReply &reply)
{
    QMutexLocker lock(&m_mutex);
    m_queued[route].append(reply);
}

void FakeCloudServer::setHandler(const QString &route, Handler handler)
{
    QMutexLocker lock(&m_mutex);
    m_handlers.insert(route, std::move(handler));
}

void FakeCloudServer::reset()
{
    QMutexLocker lock(&m_mutex);
    m_queued.clear();
    m_defaults.clear();
    m_handlers.clear();
    m_requests.clear();
    m_refusal = 0;
}

void FakeCloudServer::setRefusal(int status)
{
    QMutexLocker lock(&m_mutex);
    m_refusal = isRefusalStatus(status) ? status : 0;
}

int FakeCloudServer::refusal() const
{
    QMutexLocker lock(&m_mutex);
    return m_refusal;
}

FakeReply FakeCloudServer::refusalReply(const RecordedRequest &request, int status)
{
    const bool eleven = request.path.startsWith(QLatin1String("/elevenlabs/"));
    const bool anthropic = request.path.startsWith(QLatin1String("/anthropic/"));
    QString message;
    QString type;
    switch (status) {
    case 401:
        message = QStringLiteral("Invalid API Key");
        type = anthropic ? QStringLiteral("authentication_error") : QStringLiteral("invalid_request_error");
        break;
    case 429:
        message = QStringLiteral("Rate limit reached. Please try again in %1s.").arg(kRetryAfterSeconds);
        type = anthropic ? QStringLiteral("rate_limit_error") : QStringLiteral("rate_limit_exceeded");
        break;
    default:
        message = QStringLiteral("Internal Server Error");
        type = anthropic ? QStringLiteral("api_error") : QStringLiteral("internal_server_error");
        break;
    }
    QJsonObject body;
    if (eleven) {
        body = QJsonObject{{"detail", QJsonObject{{"status", type}, {"message", message}}}};
    } else if (anthropic) {
        body = QJsonObject{{"type", "error"}, {"error", QJsonObject{{"type", type}, {"message", message}}}};
    } else {
        body = QJsonObject{{"error", QJsonObject{{"message", message}, {"type", type}}}};
    }
    FakeReply reply = FakeReply::json(QJsonDocument(body).toJson(QJsonDocument::Compact), status);
    if (status == 429)
        reply.headers.append({"Retry-After", QByteArray::number(kRetryAfterSeconds)});
    return reply;
}

QList<RecordedRequest> FakeCloudServer::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

QList<RecordedRequest> FakeCloudServer::requests(const QString &route) const
{
    QMutexLocker lock(&m_mutex);
    QList<RecordedRequest> result;
    for (const RecordedRequest &r : m_requests) {
        if (routeOf(r) == route)
            result.append(r);
    }
    return result;
}

int FakeCloudServer::requestCount(const QString &route) const { return requests(route).size(); }

bool FakeCloudServer::waitForRequests(const QString &route, int count, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    while (requestCount(route) < count) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

FakeReply FakeCloudServer::replyFor(const RecordedRequest &request)
{
    const QString route = routeOf(request);
    const QByteArray asked = request.header("x-fake-refuse");
    bool askedOk = false;
    const int askedStatus = asked.trimmed().toInt(&askedOk);
    if (route == QLatin1String("POST /fake/refuse")) {
        if (!askedOk || (askedStatus != 0 && !isRefusalStatus(askedStatus)))
            return FakeReply::json(R"({"error":{"message":"X-Fake-Refuse must be 0, 401, 429 or 500"}})", 400);
        setRefusal(askedStatus);
        return FakeReply::json(QByteArray(R"({"refusal":)") + QByteArray::number(askedStatus) + "}");
    }
    Handler handler;
    {
        QMutexLocker lock(&m_mutex);
        m_requests.append(request);
        const int refusal = askedOk && isRefusalStatus(askedStatus) ? askedStatus : m_refusal;
        if (refusal != 0)
            return refusalReply(request, refusal);
        auto queued = m_queued.find(route);
        if (queued != m_queued.end() && !queued->isEmpty())
            return queued->takeFirst();
        if (m_defaults.contains(route))
            return m_defaults.value(route);
        handler = m_handlers.value(route);
    }
    if (handler)
        return handler(request);
    if (auto reply = builtInReply(request))
        return *reply;
    return FakeReply::json(R"({"error":{"message":"no fake reply for this route"}})", 404);
}

namespace {

// Model and voice routes: a Rodaz script when the system prompt makes the
// model Rodaz, else a command-mode answer; speech is a short spoken MPEG
// file (made by make-speech-mp3.sh); two voices.
std::optional<FakeReply> builtInModelReply(const RecordedRequest &request)
{
    const QString route = routeOf(request);
    const bool chat = route == QLatin1String("POST /groq/openai/v1/chat/completions")
        || route == QLatin1String("POST /openai/v1/chat/completions")
        || route == QLatin1String("POST /openrouter/api/v1/chat/completions");
    const bool messages = route == QLatin1String("POST /anthropic/v1/messages");
    if (chat || messages) {
        const QString answer = request.body.contains("You are Rodaz")
            ? QStringLiteral(R"({"scriptType":"shellScript","script":"echo 'Hello from the fake cloud'",)"
                             R"("explanation":"Prints a greeting from the fake cloud."})")
            : QStringLiteral("This answer comes from the fake cloud.");
        const QJsonObject body = messages
            ? QJsonObject{{"type", "message"}, {"role", "assistant"},
                          {"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", answer}}}}}
            : QJsonObject{{"object", "chat.completion"},
                          {"choices", QJsonArray{QJsonObject{
                                          {"index", 0},
                                          {"message", QJsonObject{{"role", "assistant"}, {"content", answer}}}}}}};
        return FakeReply::json(QJsonDocument(body).toJson(QJsonDocument::Compact));
    }
    if (route == QLatin1String("GET /elevenlabs/v1/voices")) {
        return FakeReply::json(R"({"voices":[)"
                               R"({"voice_id":"EXAVITQu4vr4xnSDxMaL","name":"Sarah","category":"premade",)"
                               R"("description":"Mature, reassuring, confident"},)"
                               R"({"voice_id":"fakeClonedVoice00001","name":"Fake Clone","category":"cloned"}]})");
    }
    if (request.method == "POST" && request.path.startsWith(QLatin1String("/elevenlabs/v1/text-to-speech/"))
        && request.path.endsWith(QLatin1String("/stream"))) {
        QFile file(QStringLiteral(":/fakes/speech.mp3"));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        FakeReply reply;
        reply.body = file.readAll();
        reply.contentType = "audio/mpeg";
        return reply;
    }
    return std::nullopt;
}

} // namespace

std::optional<FakeReply> FakeCloudServer::builtInReply(const RecordedRequest &request)
{
    const QString route = routeOf(request);
    // The key tests' model lists.
    if (route == QLatin1String("GET /groq/openai/v1/models"))
        return FakeReply::json(R"({"object":"list","data":[{"id":"whisper-large-v3-turbo","object":"model"}]})");
    if (route == QLatin1String("GET /openai/v1/models"))
        return FakeReply::json(R"({"object":"list","data":[{"id":"gpt-4o","object":"model"}]})");
    if (route == QLatin1String("GET /openrouter/api/v1/models"))
        return FakeReply::json(R"({"data":[{"id":"anthropic/claude-sonnet-4","name":"Claude Sonnet 4"}]})");
    // Speech to text: a sentence naming the audio's length, after as long as
    // a real service takes (300 ms + 40 ms per second of 16 kHz 16-bit audio).
    if (route == QLatin1String("POST /groq/openai/v1/audio/transcriptions")
        || route == QLatin1String("POST /elevenlabs/v1/speech-to-text")) {
        qsizetype audioBytes = 0;
        for (const FormPart &part : parseMultipart(request)) {
            if (part.name == QLatin1String("file"))
                audioBytes = qMax<qsizetype>(part.data.size() - 44, 0);
        }
        const double seconds = double(audioBytes) / 32000.0;
        FakeReply reply = FakeReply::json(
            QStringLiteral(R"({"text":"Fake transcript of %1 seconds of audio."})").arg(seconds, 0, 'f', 1).toUtf8());
        reply.delayMs = 300 + int(40 * seconds);
        return reply;
    }
    if (auto reply = builtInModelReply(request))
        return reply;
    return std::nullopt;
}

QList<FormPart> FakeCloudServer::parseMultipart(const RecordedRequest &request)
{
    QList<FormPart> parts;
    const QByteArray contentType = request.header("content-type");
    const int at = contentType.indexOf("boundary=");
    if (at < 0)
        return parts;
    const QByteArray delimiter = "--" + contentType.mid(at + 9);
    const QByteArray &body = request.body;

    qsizetype pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            break; // closing delimiter
        pos += 2; // CR LF after the delimiter
        const qsizetype headerEnd = body.indexOf("\r\n\r\n", pos);
        if (headerEnd < 0)
            break;
        FormPart part;
        for (const QByteArray &line : body.mid(pos, headerEnd - pos).split('\n')) {
            const QByteArray trimmed = line.trimmed();
            if (trimmed.toLower().startsWith("content-disposition:")) {
                for (const QByteArray &param : trimmed.split(';')) {
                    const QByteArray p = param.trimmed();
                    if (p.startsWith("name="))
                        part.name = QString::fromUtf8(p.mid(5)).remove(QLatin1Char('"'));
                    else if (p.startsWith("filename="))
                        part.filename = QString::fromUtf8(p.mid(9)).remove(QLatin1Char('"'));
                }
            } else if (trimmed.toLower().startsWith("content-type:")) {
                part.contentType = trimmed.mid(13).trimmed();
            }
        }
        const qsizetype dataStart = headerEnd + 4;
        const qsizetype next = body.indexOf("\r\n" + delimiter, dataStart);
        if (next < 0)
            break;
        part.data = body.mid(dataStart, next - dataStart);
        parts.append(part);
        pos = next + 2;
    }
    return parts;
}
