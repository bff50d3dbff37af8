/*
 * Sends script requests to OpenRouter through the shared script client, using the model chosen in
 * the app state. It supplies two hooks: one logs a preview of the response, the other picks the
 * model's text out of the parsed reply. Replies of an unexpected shape are logged with the start
 * of their body, since the caller then receives no text.
 */
#include "Services/AI/OpenRouterLLMService.h"

#include "Core/Logging.h"
#include "Models/AppState.h"
#include "Services/Net/Endpoints.h"
#include "Services/AI/ScriptClientSupport.h"


namespace {

// The settings' default, so the request names what the settings show.
constexpr OpenRouterModel kDefaultModel = OpenRouterModel::claudeOpus47;

void logUnexpected(const char *what, const QString &bodyText)
{
    qCInfo(lcAI).noquote() << QStringLiteral("[OpenRouter] Unexpected %1: %2")
                                  .arg(QLatin1String(what), ModelRequest::leadingCharacters(bodyText, 500));
}

// The message's "content": a text, or the texts of an array of parts joined.
std::optional<QString> replyText(const QJsonDocument &document, const QString &bodyText)
{
    // Nothing here means "choices" or its first "message" did not have the expected form.
    const std::optional<QJsonObject> message = ModelRequest::firstChoiceMessage(document);
    if (!message) {
        logUnexpected("JSON structure", bodyText);
        return std::nullopt;
    }
    const QJsonValue content = message->value(QLatin1String("content"));
    if (content.isString())
        return content.toString();
    // Parts without a text are skipped: texts "a" and "b" around an image part give "ab". If no
    // part has one, the result is an empty text, not a missing one, and nothing is logged.
    if (const auto parts = ModelRequest::arrayOfObjects(content)) {
        QString joined;
        for (const QJsonObject &part : *parts) {
            const QJsonValue text = part.value(QLatin1String("text"));
            if (text.isString())
                joined += text.toString();
        }
        return joined;
    }
    logUnexpected("content format", bodyText);
    return std::nullopt;
}

void logResponse(int status, const QString &bodyText)
{
    // The preview is filled in last, so a "%1" inside the reply is not taken for a placeholder by
    // a later arg().
    qCInfo(lcAI).noquote() << QStringLiteral("[OpenRouter] HTTP %1, body length=%2, preview=%3")
                                  .arg(status)
                                  .arg(ModelRequest::characterCount(bodyText))
                                  .arg(ModelRequest::leadingCharacters(bodyText, 300));
}

} // namespace

OpenRouterLLMService::OpenRouterLLMService(AppState *appState)
    : m_appState(appState)
{
}

QString OpenRouterLLMService::model() const
{
    // Read anew for each request, so a changed selection applies from the next call on; without an
    // app state the default is used.
    return rawValue(m_appState ? m_appState->selectedOpenRouterModel() : kDefaultModel);
}

void OpenRouterLLMService::generateScript(const ScriptRequest &request, QObject *context, Completion done)
{
    ScriptClientSupport::Client client;
    client.label = QStringLiteral("OpenRouter");
    client.url = Endpoints::url(Endpoints::Service::openRouter, QStringLiteral("/api/v1/chat/completions"));
    client.model = model();
    client.attachesScreenshot = true;
    client.replyText = replyText;
    client.onResponse = logResponse;
    ScriptClientSupport::generate(client, request, timeout(), context, std::move(done));
}
