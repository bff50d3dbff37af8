#pragma once

// What the Rodaz end-to-end tests share: the fake cloud's chat answers and
// a spoken Rodaz command.

#include "DictatingUser.h"
#include "FakeCloudServer.h"
#include "OrvelProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Where the fake cloud takes Groq's chat requests (the script model) and
// OpenRouter's (the verifier).
inline const QString kChatRoute = QStringLiteral("POST /groq/openai/v1/chat/completions");
inline const QString kVerifierRoute = QStringLiteral("POST /openrouter/api/v1/chat/completions");

// An OpenAI-style chat completion whose message is `content`.
inline FakeReply chatReply(const QString &content)
{
    const QJsonObject message{{"role", "assistant"}, {"content", content}};
    const QJsonObject body{{"object", "chat.completion"},
                           {"choices", QJsonArray{QJsonObject{{"index", 0}, {"message", message}}}}};
    return FakeReply::json(QJsonDocument(body).toJson(QJsonDocument::Compact));
}

// The model's answer with a shell script.
inline FakeReply scriptReply(const QString &script, const QString &explanation)
{
    const QJsonObject answer{{"scriptType", "shellScript"}, {"script", script}, {"explanation", explanation}};
    return chatReply(QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact)));
}

// Holds push-to-talk until Orvel listens in Rodaz mode, speaks the WAV file
// and lets go.
inline bool speakRodazCommand(OrvelProcess &orvel, DictatingUser &user, const QString &wavPath, QString *error)
{
    const QString listening = QStringLiteral("[RecordingCoordinator] shouldStreamInject=0 provider=Rez mode=Rodaz");
    const int before = orvel.matching(listening).size();
    user.holdPushToTalk();
    const bool heard = OrvelProcess::serveUntil([&] { return orvel.matching(listening).size() > before; }, 15000);
    if (!heard) {
        *error = QStringLiteral("Orvel did not start listening for a Rodaz command");
        return false;
    }
    const bool spoken = user.speak(wavPath, error);
    user.releasePushToTalk();
    return spoken;
}
