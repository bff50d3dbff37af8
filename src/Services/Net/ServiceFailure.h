#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QString>

#include <optional>

// Why a request to a cloud service failed, sorted the way the user acts on
// it, and the short sentence that tells them: the reason, then the next step.
// The raw answer (status and body) stays in the logs.
struct ServiceFailure {
    enum class Kind {
        missingKey,   // no key to send
        rejectedKey,  // 401, 403
        rateLimited,  // 429
        serverError,  // 5xx, an HTML error page included
        refused,      // any other status
        timedOut,     // no answer within the time-out
        noConnection, // the service could not be reached
        noText,       // an answer without the text asked for
        unreadable,   // an answer that is not what the service sends
    };

    Kind kind = Kind::refused;
    int status = 0;
    // From a 429's Retry-After, in whole seconds.
    std::optional<int> retryAfterSeconds;

    static ServiceFailure of(Kind kind) { return ServiceFailure{kind, 0, std::nullopt}; }
    // A status other than success; retryAfter: the Retry-After header's value.
    static ServiceFailure fromStatus(int status, const QByteArray &retryAfter = {});
    // A request that got no HTTP answer.
    static ServiceFailure fromNetworkError(QNetworkReply::NetworkError error);

    // "Invalid Groq API key — check Settings › Model". service: "Groq";
    // keyPlace: where its key is entered, "Settings › Model".
    QString sentence(const QString &service, const QString &keyPlace) const;
};
