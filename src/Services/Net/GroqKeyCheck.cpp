/*
 * Tests a key with one authenticated request and sorts the answer into an Outcome, which message()
 * turns into text for the user. check hands the request to HttpExchange and judges the result in
 * order: failed exchange, answer without HTTP, then status.
 */
#include "Services/Net/GroqKeyCheck.h"

#include "Services/Net/Endpoints.h"
#include "Services/Net/HttpExchange.h"
#include "Services/Net/SecureURLSession.h"

#include <QCoreApplication>

namespace GroqKeyCheck {

QString Result::message() const
{
    switch (outcome) {
    case Outcome::accepted: return {};
    case Outcome::invalidKey:
        return QCoreApplication::translate("GroqKeyCheck", "Invalid API key. Please check and try again.");
    case Outcome::serverError:
        return QCoreApplication::translate("GroqKeyCheck", "Server error (%1). Try again later.").arg(status);
    case Outcome::networkError:
        return QCoreApplication::translate("GroqKeyCheck", "Network error. Check your connection.");
    case Outcome::transport: return transportError;
    }
    return {};
}

void check(const QString &key, QObject *context, std::function<void(const Result &)> done,
           std::chrono::milliseconds timeout)
{
    // Verb, body and size cap keep their defaults, so this is a GET without a body.
    HttpExchange::Request request;
    request.request =
        SecureURLSession::request(Endpoints::url(Endpoints::Service::groq, QStringLiteral("/openai/v1/models")));
    request.request.setRawHeader("Authorization", "Bearer " + key.toUtf8());
    request.timeout = timeout;
    HttpExchange::send(SecureURLSession::shared(), request, context,
                       [done = std::move(done)](const HttpExchange::Result &reply) {
                           Result result;
                           // Must come first, as a failed exchange has no status to judge. A key
                           // holding a line break also ends here, because HttpExchange refuses to
                           // send it.
                           if (reply.failed()) {
                               result.outcome = Outcome::transport;
                               result.transportError = reply.errorText;
                           } else if (!reply.isHttp) {
                               result.outcome = Outcome::networkError;
                           } else {
                               // Stored before sorting because message() quotes it for a server
                               // error; 429 and 500 both take that branch.
                               result.status = reply.status;
                               if (reply.status >= 200 && reply.status <= 299)
                                   result.outcome = Outcome::accepted;
                               else if (reply.status == 400 || reply.status == 401 || reply.status == 403)
                                   result.outcome = Outcome::invalidKey;
                               else
                                   result.outcome = Outcome::serverError;
                           }
                           // Calling an empty std::function would throw, so a missing callback is
                           // skipped.
                           if (done)
                               done(result);
                       });
}

} // namespace GroqKeyCheck
