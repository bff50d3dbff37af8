#pragma once

// Fakes and small fixtures shared by the AI service tests.

#include "FakeSecretStore.h"
#include "FakeSpeechOutput.h"
#include "LogCapture.h"
#include "StateFixture.h"
#include "Models/AppState.h"
#include "Core/SecretStore.h"
#include "Platform/SpeechOutput.h"

#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// The route of each provider's model requests on the fake cloud.
inline QString modelRoute(LLMProvider provider)
{
    switch (provider) {
    case LLMProvider::groq: return QStringLiteral("POST /groq/openai/v1/chat/completions");
    case LLMProvider::openai: return QStringLiteral("POST /openai/v1/chat/completions");
    case LLMProvider::anthropic: return QStringLiteral("POST /anthropic/v1/messages");
    case LLMProvider::openrouter: return QStringLiteral("POST /openrouter/api/v1/chat/completions");
    }
    return QString();
}

// Collects the lines logged under one category while it lives.
