/*
 * Runs one HTTP request and gathers its reply in memory under a size cap. send refuses unsafe
 * headers, then lets the reply's signals fill a shared Progress; when the reply finishes, resultOf
 * turns that state and the network error into a Result. The small helpers schedule callbacks,
 * decode text and word the cap.
 */
#include "Services/Net/HttpExchange.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>

#include <memory>

namespace HttpExchange {
namespace {

struct Progress {
    QByteArray body;
    bool tooLarge = false;
};

// Network-layer and proxy errors come without a usable response; content,
// protocol and server errors accompany an HTTP status.
bool isTransportError(QNetworkReply::NetworkError error)
{
    // Qt numbers connection and proxy errors below ContentAccessDenied (201): HostNotFoundError
    // (3) counts as transport, ContentNotFoundError (203) does not.
    return error != QNetworkReply::NoError && int(error) < int(QNetworkReply::ContentAccessDenied);
}

Result resultOf(QNetworkReply *reply, Progress &progress, qint64 cap)
{
    Result result;
    // Tested before the network error, because abandoning a reply also leaves a cancellation error
    // that would read as a time-out.
    if (progress.tooLarge) {
        result.failure = Result::Failure::tooLarge;
        result.errorText = QStringLiteral("The reply was larger than %1 and was not read.").arg(sizeText(cap));
        return result;
    }
    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A 404 sets an error too, but it has a status, so it passes through and its body is kept for
    // the caller.
    if (isTransportError(error) || (error != QNetworkReply::NoError && !status.isValid())) {
        // Orvel aborts a reply only for its size, so a cancelled one ran into
        // the transfer time-out.
        if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError) {
            result.failure = Result::Failure::timedOut;
            result.errorText = QStringLiteral("The request timed out.");
        } else {
            result.failure = Result::Failure::transport;
            result.errorText = reply->errorString();
        }
        return result;
    }
    const QByteArray rest = reply->readAll();
    // Covers bytes that arrived after the last readyRead. The flag makes the repeated call return
    // from its first branch, so it goes only one level deep.
    if (progress.body.size() + rest.size() > cap) {
        progress.tooLarge = true;
        return resultOf(reply, progress, cap);
    }
    result.body = progress.body + rest;
    if (status.isValid()) {
        result.isHttp = true;
        result.status = status.toInt();
    }
    return result;
}

// A header value with a line break would add headers of its own to the
// request (the network layer writes values as they are).
bool hasUnsafeHeader(const QNetworkRequest &request)
{
    for (const QByteArray &name : request.rawHeaderList()) {
        const QByteArray value = request.rawHeader(name);
        if (name.contains('\r') || name.contains('\n') || value.contains('\r') || value.contains('\n')
            || value.contains('\0'))
            return true;
    }
    return false;
}

} // namespace

void send(QNetworkAccessManager *manager, const Request &request, QObject *context, Completion done)
{
    if (hasUnsafeHeader(request.request)) {
        Result refused;
        refused.failure = Result::Failure::transport;
        refused.errorText = QStringLiteral("The request was not sent: a header (such as the API key) holds a line break.");
        deliverLater(context, [refused, done = std::move(done)] {
            if (done)
                done(refused);
        });
        return;
    }

    QNetworkRequest networkRequest = request.request;
    networkRequest.setTransferTimeout(int(request.timeout.count()));
    QNetworkReply *reply = manager->sendCustomRequest(networkRequest, request.verb, request.body);

    // Shared because the signal handlers go on using it after send has returned.
    auto progress = std::make_shared<Progress>();
    const qint64 cap = request.maxReplyBytes;
    auto abandon = [reply, progress] {
        // Set before abort(), which can emit finished at once; resultOf must already see the flag
        // by then.
        progress->tooLarge = true;
        progress->body.clear();
        reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, progress, cap, abandon] {
        bool known = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        // A declared length over the cap ends the exchange before the body is read. Without a
        // usable length, the running count in readyRead has to catch it.
        if (known && length > cap && !progress->tooLarge)
            abandon();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, progress, cap, abandon] {
        if (progress->tooLarge)
            return;
        // Checked before reading, so the buffer never exceeds the cap; a reply of exactly cap
        // bytes is accepted.
        if (progress->body.size() + reply->bytesAvailable() > cap) {
            abandon();
            return;
        }
        progress->body += reply->readAll();
    });

    // A context that goes away takes the reply with it, which aborts the
    // request; the connection below then never fires.
    if (context)
        reply->setParent(context);
    QObject *receiver = context ? context : static_cast<QObject *>(reply);
    QObject::connect(reply, &QNetworkReply::finished, receiver, [reply, progress, cap, done = std::move(done)] {
        const Result result = resultOf(reply, *progress, cap);
        reply->disconnect();
        // Deletion is deferred because the reply is still emitting the signal being handled.
        reply->deleteLater();
        if (done)
            done(result);
    });
}

void deliverLater(QObject *context, std::function<void()> work)
{
    QTimer::singleShot(0, context ? context : QCoreApplication::instance(), std::move(work));
}

QString utf8OrEmpty(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end count as an error instead of being held for a
    // next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Assigning to QString performs the decoding, so hasError is meaningful only afterwards.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return QString();
    return text;
}

QString sizeText(qint64 bytes)
{
    // Only exact multiples use the larger unit: 8388608 gives "8 MB", 1572864 gives "1536 KB" and
    // 1500 gives "1500 bytes".
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return QStringLiteral("%1 MB").arg(bytes / (1024 * 1024));
    if (bytes >= 1024 && bytes % 1024 == 0)
        return QStringLiteral("%1 KB").arg(bytes / 1024);
    return QStringLiteral("%1 bytes").arg(bytes);
}

} // namespace HttpExchange
