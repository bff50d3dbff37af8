#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The texts of every Rodaz script request: the fixed system prompt, which makes
// the model an automation assistant that answers with the reply JSON of
// parseLLMResponse(), and the user text built for one request.
namespace LLMPrompts {

// The operating system a system prompt describes.
enum class PromptSystem { macOS, linuxDesktop };

// The system this build runs on; the one place where the prompt variant is picked.
PromptSystem hostSystem();

// The system prompt for the host system. Every script request and every
// provider sends exactly this text.
const QString &rodazSystemPrompt();
// The variant for one system. Both share their structure, rules and reply
// contract; the Linux text names the Linux counterpart of each macOS fact.
const QString &systemPrompt(PromptSystem system);

struct UserMessageInput {
    QString intent;
    QStringList installedApps;
    std::optional<QString> errorContext;
    std::optional<QString> previousScript;
    int attemptNumber = 1;
    std::optional<QString> screenContext;
    std::optional<QString> conversationHistory;
};

// The user turn of one script request.
QString userMessage(const UserMessageInput &input);

// Appended to the user text by the clients that attach the screenshot image.
const QString &screenshotNote();

} // namespace LLMPrompts
