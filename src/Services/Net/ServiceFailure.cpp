/*
 * Sorts a failed request into one of the kinds a user can act on and words it for them. An HTTP
 * answer comes in through fromStatus(), a request that got none through fromNetworkError(). Both
 * yield a plain value, which sentence() later turns into translated text with the service's name
 * and the place of its key. Deciding the kind apart from the wording lets callers pass a failure
 * along before any text is needed.
 */
#include "Services/Net/ServiceFailure.h"

#include <QCoreApplication>

namespace {

QString tr(const char *text) { return QCoreApplication::translate("ServiceFailure", text); }

} // namespace

ServiceFailure ServiceFailure::fromStatus(int status, const QByteArray &retryAfter)
{
    ServiceFailure failure;
    failure.status = status;
    if (status == 401 || status == 403) {
        failure.kind = Kind::rejectedKey;
    } else if (status == 429) {
        failure.kind = Kind::rateLimited;
        bool ok = false;
        // Takes the plain number of seconds only. "30" gives 30, while an HTTP date fails to parse
        // and "0" or a negative number is ignored; the wait then stays unset and sentence() says
        // "in a moment".
        const int seconds = retryAfter.trimmed().toInt(&ok);
        if (ok && seconds > 0)
            failure.retryAfterSeconds = seconds;
    } else if (status >= 500 && status <= 599) {
        failure.kind = Kind::serverError;
    } else {
        // Whatever is left lands here, 400 and 404 as much as an unexpected 204, so a caller must
        // have dealt with success first.
        failure.kind = Kind::refused;
    }
    return failure;
}

ServiceFailure ServiceFailure::fromNetworkError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::OperationCanceledError: // only the transfer time-out aborts on its own
    case QNetworkReply::TimeoutError: return of(Kind::timedOut);
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::SslHandshakeFailedError: return of(Kind::noConnection);
    // Errors outside the two groups above count as an answer that made no sense, not as a lost
    // connection.
    default: return of(Kind::unreadable);
    }
}

QString ServiceFailure::sentence(const QString &service, const QString &keyPlace) const
{
    switch (kind) {
    case Kind::missingKey: return tr("No %1 API key \u2014 add one in %2").arg(service, keyPlace);
    case Kind::rejectedKey: return tr("Invalid %1 API key \u2014 check %2").arg(service, keyPlace);
    case Kind::rateLimited:
        if (retryAfterSeconds) {
            return *retryAfterSeconds == 1 ? tr("Rate limited \u2014 try again in 1 second")
                                           : tr("Rate limited \u2014 try again in %1 seconds").arg(*retryAfterSeconds);
        }
        return tr("Rate limited \u2014 try again in a moment");
    case Kind::serverError:
        return tr("%1 is having trouble (HTTP %2) \u2014 try again in a moment").arg(service).arg(status);
    case Kind::refused: return tr("%1 refused the request (HTTP %2)").arg(service).arg(status);
    case Kind::timedOut: return tr("%1 did not answer in time \u2014 check your connection and try again").arg(service);
    case Kind::noConnection: return tr("No connection \u2014 could not reach %1. Check your network and try again").arg(service);
    case Kind::noText: return tr("%1 sent back no text \u2014 try again").arg(service);
    case Kind::unreadable: return tr("%1 sent an answer Orvel could not read \u2014 try again").arg(service);
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new kind lacks its sentence.
    return {};
}
