#pragma once

#include "Services/AI/LLMService.h"

// The flow the four script clients share: key check, user text, body,
// request through the secure session, reply text, parser.
namespace ScriptClientSupport {

struct Client {
    enum class Format { chatCompletions, anthropicMessages };

    QString label; // "Groq", "OpenAI", "Anthropic", "OpenRouter"
    QUrl url;
    Format format = Format::chatCompletions;
    QString model;
    bool attachesScreenshot = false;
    // Takes the reply text out of the provider's JSON; nothing means an
    // unexpected shape.
    std::function<std::optional<QString>(const QJsonDocument &, const QString &bodyText)> replyText;
    std::function<void(int status, const QString &bodyText)> onResponse;
};

void generate(const Client &client, const ScriptRequest &request, std::chrono::milliseconds timeout,
              QObject *context, LLMService::Completion done);

} // namespace ScriptClientSupport
