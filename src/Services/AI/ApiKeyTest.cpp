/*
 * Tests a key by sending one request that the provider must authenticate and judging it mainly by
 * the HTTP status. buildRequest picks address, headers and body, run sends them, and the reply
 * goes through accepted, which decides success, then through acceptedMessage or parseErrorMessage
 * for the wording. A transport failure skips both and reports its own error text.
 */
#include "Services/AI/ApiKeyTest.h"

#include "Core/Logging.h"
#include "Services/Net/Endpoints.h"
#include "Services/Net/HttpExchange.h"
#include "Services/Net/SecureURLSession.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace ApiKeyTest {
namespace {

// The context name is part of the lookup key for translations; changing it detaches the texts
// below from their translated entries.
QString tr(const char *text) { return QCoreApplication::translate("ApiKeyTest", text); }

// Three providers list their models, which needs just a bearer header. Anthropic gets a real
// message instead, so this case also sets the verb, the content type and a body.
HttpExchange::Request buildRequest(LLMProvider provider, const QString &key)
{
    HttpExchange::Request request;
    const QByteArray bearer = "Bearer " + key.toUtf8();
    switch (provider) {
    case LLMProvider::groq:
        request.request = SecureURLSession::request(Endpoints::url(Endpoints::Service::groq, QStringLiteral("/openai/v1/models")));
        request.request.setRawHeader("Authorization", bearer);
        break;
    case LLMProvider::openai:
        request.request = SecureURLSession::request(Endpoints::url(Endpoints::Service::openAI, QStringLiteral("/v1/models")));
        request.request.setRawHeader("Authorization", bearer);
        break;
    case LLMProvider::openrouter:
        request.request = SecureURLSession::request(Endpoints::url(Endpoints::Service::openRouter, QStringLiteral("/api/v1/models")));
        request.request.setRawHeader("Authorization", bearer);
        break;
    case LLMProvider::anthropic: {
        request.request = SecureURLSession::request(Endpoints::url(Endpoints::Service::anthropic, QStringLiteral("/v1/messages")));
        request.request.setRawHeader("x-api-key", key.toUtf8());
        request.request.setRawHeader("anthropic-version", "2023-06-01");
        request.request.setRawHeader("Content-Type", "application/json");
        request.verb = "POST";
        const QJsonObject message{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), QStringLiteral("hi")}};
        // One token is the smallest answer that can be asked for, which keeps the cost of a test
        // down.
        const QJsonObject body{{QStringLiteral("model"), defaultModel(LLMProvider::anthropic)},
                               {QStringLiteral("max_tokens"), 1},
                               {QStringLiteral("messages"), QJsonArray{message}}};
        request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
        break;
    }
    }
    // 4 * 1024 * 1024 = 4194304 bytes; the same limit holds for the model lists and for
    // Anthropic's message.
    request.maxReplyBytes = 4 * 1024 * 1024;
    return request;
}

} // namespace

// A 429 shows the difference: for OpenAI it fails the test, while for Anthropic it passes, since
// the status says nothing against the key.
bool accepted(LLMProvider provider, int status)
{
    if (status >= 200 && status <= 299)
        return true;
    return provider == LLMProvider::anthropic && status != 401 && status != 403;
}

QString acceptedMessage(LLMProvider provider, const QByteArray &data, int status)
{
    // Anthropic's one-token message: a key that passed its check meets the
    // request's own answers (too few tokens, an unknown model). Any other
    // status is not about the key, and says what it is.
    if ((status >= 200 && status <= 299) || (provider == LLMProvider::anthropic && (status == 400 || status == 404)))
        return tr("Valid");
    // Reached by Anthropic statuses such as 429; with no message in the body the text becomes "Not
    // refused: Rate limited".
    return tr("Not refused: %1").arg(parseErrorMessage(data, status));
}

QString parseErrorMessage(const QByteArray &data, int status)
{
    if (status >= 200 && status <= 299)
        return tr("Valid");
    // A body that is not JSON gives a null document, so isObject is false and the status decides
    // the text.
    const QJsonDocument doc = QJsonDocument::fromJson(data);
    if (doc.isObject()) {
        const QJsonObject object = doc.object();
        const QJsonValue error = object.value(QLatin1String("error"));
        // An "error" that is plain text does not match here: {"error":"bad"} with status 401 falls
        // through to "Invalid API key".
        if (error.isObject() && error.toObject().value(QLatin1String("message")).isString())
            return error.toObject().value(QLatin1String("message")).toString();
        if (object.value(QLatin1String("message")).isString())
            return object.value(QLatin1String("message")).toString();
    }
    switch (status) {
    case 401: return tr("Invalid API key");
    case 403: return tr("Access forbidden");
    case 429: return tr("Rate limited");
    default: return QStringLiteral("HTTP %1").arg(status);
    }
}

void run(LLMProvider provider, const QString &key, QObject *context, Completion done, std::chrono::milliseconds timeout)
{
    HttpExchange::Request request = buildRequest(provider, key);
    request.timeout = timeout;
    qCInfo(lcAI).noquote() << QStringLiteral("[KeyTest] Testing the %1 key").arg(description(provider));
    // The callback holds its own copies of provider and done, so it does not depend on the
    // arguments of run still existing when the reply comes.
    HttpExchange::send(SecureURLSession::shared(), request, context, [provider, done](const HttpExchange::Result &result) {
        if (result.failed()) {
            done({false, result.errorText});
            return;
        }
        const int status = result.isHttp ? result.status : 0;
        if (accepted(provider, status))
            done({true, acceptedMessage(provider, result.body, status)});
        else
            done({false, parseErrorMessage(result.body, status)});
    });
}

} // namespace ApiKeyTest
