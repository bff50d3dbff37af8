#pragma once

#include "Services/AI/LLMService.h"

#include <chrono>
#include <functional>
#include <optional>

class QObject;

// Command mode ("LLM"): one spoken prompt, with the selected text as context,
// becomes one answer text from the chosen model provider. Free text, not
// JSON; sent through the secure session like every other cloud call (a
// redirect to another host never receives the key or the selected text).
// Stateless; call on the main thread.
namespace CommandModeService {

struct Request {
    QString prompt;
    std::optional<QString> selectedText; // absent or empty: no context
    LLMProvider provider = LLMProvider::groq;
    QString apiKey; // not checked here: callers stop on an empty key
    std::optional<OpenRouterModel> openRouterModel; // only read for openrouter
    std::chrono::milliseconds timeout{30000};
};

using Completion = std::function<void(const LLMResult<QString> &)>;

// Sends one request and calls done on the main thread exactly once with the
// answer exactly as the provider returned it (not trimmed), or the failure:
// LLMError for a status outside 200..299 or an unexpected reply shape (label
// "LLM" for the chat providers, "Anthropic"), PlatformError for transport and
// JSON reader failures. When context (if given) is destroyed first, the
// request is aborted and done is not called.
void complete(const Request &request, QObject *context, Completion done);

// The fixed system prompt and the user message built from prompt and selection.
const QString &systemPrompt();
QString userMessage(const QString &prompt, const std::optional<QString> &selectedText);

// A failed request in the user's words, with what to do about it.
QString failureReason(const LLMFailure &failure, LLMProvider provider);
// Where the provider's key is entered: "Settings › Model" for Groq (the
// speech key), "Settings › Rodaz" for the others.
QString keyPlace(LLMProvider provider);

// The model a request for the provider names.
QString model(LLMProvider provider, std::optional<OpenRouterModel> openRouterModel);

} // namespace CommandModeService
