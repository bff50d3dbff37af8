#pragma once

#include "Services/Rodaz/RodazRun.h"

#include <memory>
#include <optional>

// One Rodaz command, from the spoken text to the outcome: at most five
// attempts. Attempts 1 to 3 ask the model provider chosen in the settings
// for a script; attempt 4 asks the auto-fix stage for a repaired script;
// attempt 5 asks for a multi-step action plan when an earlier attempt left a
// failed script (falling back to a repaired script), else for another
// repaired script. Every script passes the safety check, the approval gate,
// runs and is verified.
class RodazPipelineRun : public RodazRun
{
public:
    using RodazRun::RodazRun;

    static constexpr int maxAttempts = 5;

    void start() override;

protected:
    int attemptTotal() const override { return maxAttempts; }

private:
    enum class FailureKind { execution, verification, model };

    void attemptHead();
    void requestScript();
    void requestFixedScript();
    void requestPlan();
    void scriptStage(const ScriptResponse &response);
    void scriptSucceeded(const ScriptResponse &response, const QString &output, const RodazVerification &verdict);
    void planSucceeded(const QString &steps, const QString &report);
    void stepFailed(const ScriptResponse &response, FailureKind kind, const QString &error, const QString &reason);
    void modelError(const QString &description);
    void finalFailure(FailureKind kind, const QString &description);
    // The model the current attempt asks, as the records name it.
    QString attemptModel() const;

    int m_attempt = 1;
    QString m_osContext;
    std::optional<QString> m_memoryContext;
    std::unique_ptr<LLMService> m_service;
    LLMProvider m_provider = LLMProvider::groq;
    QString m_providerModel;
    QString m_apiKey;
    std::optional<QString> m_previousScript;
    std::optional<QString> m_previousError;
};
