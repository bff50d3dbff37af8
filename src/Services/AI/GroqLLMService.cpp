/*
 * Describes Groq's chat endpoint as a client and leaves the key check, sending and parsing to
 * ScriptClientSupport::generate.
 */
#include "Services/AI/GroqLLMService.h"

#include "Services/Net/Endpoints.h"
#include "Services/AI/ScriptClientSupport.h"

// Groq's chat completions; the screenshot is never sent.
void GroqLLMService::generateScript(const ScriptRequest &request, QObject *context, Completion done)
{
    ScriptClientSupport::Client client;
    client.label = QStringLiteral("Groq");
    client.url = Endpoints::url(Endpoints::Service::groq, QStringLiteral("/openai/v1/chat/completions"));
    client.model = defaultModel(LLMProvider::groq);
    client.attachesScreenshot = false;
    // The reader must fit the reply format: the text sits in the first choice's message, not in a
    // content block.
    client.replyText = [](const QJsonDocument &document, const QString &) {
        return ModelRequest::chatMessageContent(document);
    };
    ScriptClientSupport::generate(client, request, timeout(), context, std::move(done));
}
