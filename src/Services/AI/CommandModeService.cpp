/*
 * Turns a spoken prompt and an optional selection into one request and hands back the model's
 * text. complete builds the user message and the model name, shapes headers and body for either
 * Anthropic or the OpenAI-style chat providers, and posts through ModelRequest::post, whose
 * callback picks the reader for the same format. failureReason is the separate second half:
 * callers pass it a failure to get a sentence for the user. Nothing is kept between calls.
 */
#include "Services/AI/CommandModeService.h"

#include "Services/Net/Endpoints.h"
#include "Services/Net/ServiceFailure.h"
#include "Services/Net/SecureURLSession.h"

#include <QJsonArray>
#include <QJsonObject>

namespace CommandModeService {
namespace {

QJsonObject message(const QString &role, const QString &content)
{
    return QJsonObject{{QStringLiteral("role"), role}, {QStringLiteral("content"), content}};
}

// Covers the chat-style providers; complete handles Anthropic before it gets here. A new provider
// needs a case of its own, because default leads to Groq's address.
QUrl chatAddress(LLMProvider provider)
{
    switch (provider) {
    case LLMProvider::openai: return Endpoints::url(Endpoints::Service::openAI, QStringLiteral("/v1/chat/completions"));
    case LLMProvider::openrouter:
        return Endpoints::url(Endpoints::Service::openRouter, QStringLiteral("/api/v1/chat/completions"));
    default: return Endpoints::url(Endpoints::Service::groq, QStringLiteral("/openai/v1/chat/completions"));
    }
}

} // namespace

const QString &systemPrompt()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QString prompt = QStringLiteral(
        "You are a helpful AI assistant. The user will speak a prompt or question. Respond concisely and directly. "
        "Output ONLY the answer text \u2014 no markdown formatting, no code fences, no explanations unless asked. If "
        "the user provides selected text as context, use it to inform your response. For example, if the user says "
        "\"summarize this\" with selected text, summarize the selected text. If the user says \"translate to "
        "Spanish\" with selected text, translate it.");
    return prompt;
}

QString userMessage(const QString &prompt, const std::optional<QString> &selectedText)
{
    // An empty selection counts as none; otherwise the model would be shown an empty quoted block
    // as context.
    if (!selectedText || selectedText->isEmpty())
        return prompt;
    // With "Hello" selected and the prompt "translate to Spanish", the message holds Hello between
    // two lines of triple quotes, then a blank line and "User command: translate to Spanish".
    return QStringLiteral("Selected text:\n\"\"\"\n") + *selectedText + QStringLiteral("\n\"\"\"\n\nUser command: ")
        + prompt;
}

QString failureReason(const LLMFailure &failure, LLMProvider provider)
{
    using Kind = ServiceFailure::Kind;
    // The starting value is also the answer for whatever no branch below replaces: an invalid
    // response, a JSON reader failure or a parse error.
    ServiceFailure reason = ServiceFailure::of(Kind::unreadable);
    if (const LLMError *error = failure.llmError()) {
        switch (error->kind()) {
        case LLMError::Kind::noAPIKey: reason = ServiceFailure::of(Kind::missingKey); break;
        case LLMError::Kind::apiError:
            // ModelRequest::post reports status -1 when the reply was not HTTP; there is no status
            // to explain then, so it is told as a missing connection.
            if (error->status() > 0)
                reason = ServiceFailure::fromStatus(error->status());
            else
                reason = ServiceFailure::of(Kind::noConnection);
            break;
        case LLMError::Kind::invalidResponse: break;
        }
    } else if (const PlatformError *error = failure.platformError()) {
        if (error->kind == PlatformError::Kind::timedOut)
            reason = ServiceFailure::of(Kind::timedOut);
        else if (error->kind == PlatformError::Kind::transport)
            reason = ServiceFailure::of(Kind::noConnection);
    }
    // The sentence is given both the provider's name and the place of its key, whatever the reason
    // turned out to be.
    return reason.sentence(description(provider), keyPlace(provider));
}

QString keyPlace(LLMProvider provider)
{
    // Groq's key is the speech key of the Model tab; the others are entered
    // on the Rodaz tab.
    return provider == LLMProvider::groq ? QStringLiteral("Settings \u203a Model")
                                         : QStringLiteral("Settings \u203a Rodaz");
}

// The OpenRouter choice is ignored for the other providers, so a request may carry one left over
// from an earlier selection. OpenRouter without a choice uses the default model.
QString model(LLMProvider provider, std::optional<OpenRouterModel> openRouterModel)
{
    if (provider == LLMProvider::openrouter && openRouterModel)
        return rawValue(*openRouterModel);
    return defaultModel(provider);
}

void complete(const Request &request, QObject *context, Completion done)
{
    const QString user = userMessage(request.prompt, request.selectedText);
    const QString modelName = model(request.provider, request.openRouterModel);

    ModelRequest::Post post;
    post.timeout = request.timeout;
    QJsonObject body{{QStringLiteral("model"), modelName}, {QStringLiteral("max_tokens"), 2048}};
    // The two formats differ in more than the address: Anthropic takes the key in x-api-key and
    // the system prompt as a top-level member, the others take a bearer header and the system
    // prompt as the first message. The reader chosen in the callback must match the branch taken
    // here.
    if (request.provider == LLMProvider::anthropic) {
        post.label = QStringLiteral("Anthropic");
        post.request =
            SecureURLSession::request(Endpoints::url(Endpoints::Service::anthropic, QStringLiteral("/v1/messages")));
        post.request.setRawHeader("Content-Type", "application/json");
        post.request.setRawHeader("x-api-key", request.apiKey.toUtf8());
        post.request.setRawHeader("anthropic-version", "2023-06-01");
        body.insert(QStringLiteral("system"), systemPrompt());
        body.insert(QStringLiteral("messages"), QJsonArray{message(QStringLiteral("user"), user)});
    } else {
        post.label = QStringLiteral("LLM");
        post.request = SecureURLSession::request(chatAddress(request.provider));
        post.request.setRawHeader("Content-Type", "application/json");
        post.request.setRawHeader("Authorization", "Bearer " + request.apiKey.toUtf8());
        body.insert(QStringLiteral("messages"), QJsonArray{message(QStringLiteral("system"), systemPrompt()),
                                                           message(QStringLiteral("user"), user)});
    }
    post.body = QJsonDocument(body).toJson(QJsonDocument::Compact);

    // Taken out as a plain value because request is a reference and may be gone when the reply
    // arrives.
    const bool anthropic = request.provider == LLMProvider::anthropic;
    ModelRequest::post(SecureURLSession::shared(), post, context,
                       [anthropic, label = post.label, done](const LLMResult<QJsonDocument> &result, const QString &) {
                           if (!result.ok()) {
                               done(result.error());
                               return;
                           }
                           const std::optional<QString> answer = anthropic
                               ? ModelRequest::firstContentBlockText(result.value())
                               : ModelRequest::chatMessageContent(result.value());
                           // Tests whether there is a text, not whether it is empty: an empty
                           // answer is passed on as a success.
                           if (!answer) {
                               done(LLMError::invalidResponse(label));
                               return;
                           }
                           done(*answer);
                       });
}

} // namespace CommandModeService
