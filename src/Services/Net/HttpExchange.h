#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QString>

#include <chrono>
#include <functional>
#include <utility>

class QNetworkAccessManager;
class QObject;

// One request/response exchange as the cloud clients need it: the request
// goes out with a time-out, the whole reply is read into memory up to a size
// cap, and the outcome is reported exactly once.
namespace HttpExchange {

struct Result {
    enum class Failure {
        none,      // a response arrived (isHttp tells whether it had a status)
        transport, // no connection, TLS failure, dropped connection, ...
        timedOut,  // nothing arrived for the whole time-out
        tooLarge,  // the reply passed the cap and was abandoned
    };
    Failure failure = Failure::none;
    QString errorText; // readable description of the failure; never holds a key
    bool isHttp = false;
    int status = -1;
    QByteArray body;

    bool failed() const { return failure != Failure::none; }
};

struct Request {
    QNetworkRequest request; // built by the caller, URL and headers set
    QByteArray verb = "GET";
    QByteArray body;
    std::chrono::milliseconds timeout{30000};
    qint64 maxReplyBytes = 8 * 1024 * 1024;
};

using Completion = std::function<void(const Result &)>;

// Sends the request through the manager (which lives on the caller's thread)
// and calls done there exactly once. When context is given and destroyed
// before the answer, the request is aborted and done is never called.
void send(QNetworkAccessManager *manager, const Request &request, QObject *context, Completion done);

// Runs work on a later turn of the event loop, unless context (when given)
// is destroyed first.
void deliverLater(QObject *context, std::function<void()> work);

// The bytes as UTF-8 text, or an empty text when they are not valid UTF-8.
QString utf8OrEmpty(const QByteArray &bytes);

// Describes a cap in words ("8 MB").
QString sizeText(qint64 bytes);

} // namespace HttpExchange
