#include "Services/AI/AnthropicLLMService.h"

#include "Services/Net/Endpoints.h"
#include "Services/AI/ScriptClientSupport.h"

// Anthropic's messages: the system prompt as a top-level member, no
// temperature, the screenshot as an image block.
void AnthropicLLMService::generateScript(const ScriptRequest &request, QObject *context, Completion done)
{
    ScriptClientSupport::Client client;
    client.label = QStringLiteral("Anthropic");
    client.url = Endpoints::url(Endpoints::Service::anthropic, QStringLiteral("/v1/messages"));
    client.format = ScriptClientSupport::Client::Format::anthropicMessages;
    client.model = defaultModel(LLMProvider::anthropic);
    client.attachesScreenshot = true;
    client.replyText = [](const QJsonDocument &document, const QString &) {
        return ModelRequest::firstContentBlockText(document);
    };
    ScriptClientSupport::generate(client, request, timeout(), context, std::move(done));
}
