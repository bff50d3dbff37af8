#pragma once

#include "Services/AI/LLMService.h"

#include <QPointer>

class AppState;

// OpenRouter's chat completions with the model chosen in the settings.
class OpenRouterLLMService final : public LLMService
{
public:
    // The model is read from the state at each call; without a state the
    // settings' default model is sent.
    explicit OpenRouterLLMService(AppState *appState);

    void generateScript(const ScriptRequest &request, QObject *context, Completion done) override;

    // The model identifier the next request names.
    QString model() const;

private:
    QPointer<AppState> m_appState;
};
