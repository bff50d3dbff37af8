#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QObject;

// Checks a Groq API key against Groq's model list (GET /openai/v1/models with
// the key as bearer token) through the shared secure session. The key screen
// of the onboarding and the speech key field of the settings use it.
namespace GroqKeyCheck {

enum class Outcome {
    accepted,     // 2xx
    invalidKey,   // 400, 401, 403
    serverError,  // any other status
    networkError, // an answer that was not HTTP
    transport,    // nothing came back: no connection, TLS failure, time-out
};

struct Result {
    Outcome outcome = Outcome::accepted;
    int status = -1;
    QString transportError; // the network layer's own words (transport only)

    bool isAccepted() const { return outcome == Outcome::accepted; }
    // The user-facing message; empty when the key was accepted.
    QString message() const;
};

inline constexpr std::chrono::milliseconds kTimeout{10000};

// Sends the check and calls done once on the main thread. The key is sent as
// given (callers clean it first). When context is given and destroyed before
// the answer, the request is dropped and done never runs.
void check(const QString &key, QObject *context, std::function<void(const Result &)> done,
           std::chrono::milliseconds timeout = kTimeout);

} // namespace GroqKeyCheck
