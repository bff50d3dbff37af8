/*
 * Describes OpenAI's endpoint, model and reply shape to the shared script client, which carries
 * out the request; nothing is stored here between calls.
 */
#include "Services/AI/OpenAILLMService.h"

#include "Services/Net/Endpoints.h"
#include "Services/AI/ScriptClientSupport.h"

// OpenAI's chat completions, with the screenshot as an image part.
void OpenAILLMService::generateScript(const ScriptRequest &request, QObject *context, Completion done)
{
    ScriptClientSupport::Client client;
    client.label = QStringLiteral("OpenAI");
    client.url = Endpoints::url(Endpoints::Service::openAI, QStringLiteral("/v1/chat/completions"));
    client.model = defaultModel(LLMProvider::openai);
    client.attachesScreenshot = true;
    // Needs only the parsed document, so the raw body is ignored; a reply without a text content
    // gives nothing.
    client.replyText = [](const QJsonDocument &document, const QString &) {
        return ModelRequest::chatMessageContent(document);
    };
    ScriptClientSupport::generate(client, request, timeout(), context, std::move(done));
}
