#pragma once

#include "Models/Enums.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>

class QObject;

// Tells whether an API key works: one small authenticated request to the
// model provider (its model list, or a one-token message for Anthropic).
// The key is sent as given; callers clean it first.
namespace ApiKeyTest {

struct Outcome {
    bool success = false;
    QString message; // "Valid", the service's message, or why it failed
};
using Completion = std::function<void(const Outcome &)>;

inline constexpr std::chrono::milliseconds kTimeout{10000};

// Sends the request through the shared secure session; done runs once on
// the caller's thread, never when context is destroyed first.
void run(LLMProvider provider, const QString &key, QObject *context, Completion done,
         std::chrono::milliseconds timeout = kTimeout);

// Whether the key counts as working: 2xx, or for Anthropic any status but
// 401 and 403 (the only ones that refuse the key).
bool accepted(LLMProvider provider, int status);
// The text for an accepted key: "Valid" for 2xx (and Anthropic's 400 and 404,
// answers to a request that passed the key check), else "Not refused: " and
// what the status is ("HTTP 500", the service's message).
QString acceptedMessage(LLMProvider provider, const QByteArray &data, int status);

// The text for a response: "Valid" for 2xx, else the service's own message
// ("error.message" or "message"), else a text for the status.
QString parseErrorMessage(const QByteArray &data, int status);

} // namespace ApiKeyTest
