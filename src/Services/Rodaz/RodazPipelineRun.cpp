/*
 * Carries one command through its attempts as a chain of callbacks: get a script, check it, ask
 * for approval, run it, verify the effect. attemptHead() opens each attempt and picks the source
 * by m_attempt. A failed script comes back through stepFailed() and a failed model request through
 * modelError(); both raise m_attempt and return to attemptHead(), or go to finalFailure() once the
 * attempts are used up. The previous error and script travel between attempts in members, while
 * the list of failed scripts lives in the coordinator. Success and final failure both finish with
 * end().
 */
#include "Services/Rodaz/RodazPipelineRun.h"

#include "Core/Logging.h"
#include "Models/AppState.h"
#include "Services/AI/OpenRouterLLMService.h"
#include "Services/Rodaz/RodazMemory.h"
#include "Services/Rodaz/RodazTaskHistory.h"

namespace {

// Without noquote() the debug stream would put the text in quotes and escape its special
// characters.
void log(const QString &line) { qCInfo(lcRodaz).noquote() << line; }

// Stands where a script type would in the memory, the history and the records, marking an entry
// whose script text is a list of plan steps.
const QString kActionPlanType = QStringLiteral("actionPlan");

} // namespace

// Collects what stays the same for the whole run before the first attempt: provider, model name,
// screen context, memory text, client and key. attemptHead() must come last because it uses them
// at once.
void RodazPipelineRun::start()
{
    log(QStringLiteral("[Rodaz] runPipeline started for: '%1'").arg(userIntent()));
    AppState *appState = state();
    if (!appState) {
        log(QStringLiteral("[Rodaz] ERROR: appState is nil in runPipeline!"));
        end();
        return;
    }
    showPanel();
    m_provider = appState->selectedLLMProvider();
    // The records and the panel name the model the client really asks.
    m_providerModel = m_provider == LLMProvider::openrouter ? OpenRouterLLMService(appState).model()
                                                            : defaultModel(m_provider);
    setPanelModelName(m_providerModel);
    // Captured once, so a retry sends the same screen and memory text as the first attempt, even
    // if the screen has changed since.
    m_osContext = services().osContext();
    log(QStringLiteral("[Rodaz] Captured screen context: %1").arg(m_osContext));
    m_memoryContext = RodazMemory::contextString();
    m_service = services().scriptClient(m_provider, appState);
    m_apiKey = appState->activeLLMKey();
    attemptHead();
}

// Reads the current m_attempt, so a caller that records an attempt must ask before the counter is
// raised. Attempts 1 to 3 belong to the selected provider's model, later ones to the fix model.
QString RodazPipelineRun::attemptModel() const
{
    return m_attempt >= 4 ? RodazAutoFixService::fixModel : m_providerModel;
}

void RodazPipelineRun::attemptHead()
{
    const int n = m_attempt;
    setRodazState(RodazExecutionState::generatingScript());
    showPill(PillState::rodazThinking());
    advancePanel(n == 1 ? 1 : 0);
    coordinator()->updateTaskPlanStatus(
        QStringLiteral("Generating script (attempt %1/%2)...").arg(n).arg(maxAttempts), RodazTaskStepStatus::inProgress);
    // The log counts escalations from 1: attempt 4 is logged as auto-fix 1, attempt 5 as auto-fix
    // 2.
    if (n >= 4) {
        log(QStringLiteral("[Rodaz] Escalating to Claude Opus auto-fix (attempt %1)").arg(n - 3));
        showPill(PillState::rodazThinking());
        coordinator()->updateTaskPlanStatus(QStringLiteral("Escalating to Claude Opus..."),
                                            RodazTaskStepStatus::inProgress);
    }
    log(QStringLiteral("[Rodaz] Attempt %1/%2 (isAutoFix=%3) provider=%4 keyEmpty=%5")
            .arg(n)
            .arg(maxAttempts)
            .arg(n >= 4 ? 1 : 0)
            .arg(rawValue(m_provider))
            .arg(m_apiKey.isEmpty() ? 1 : 0));

    // Attempts 1 to 3 ask the selected client and later ones the fix model. Attempt 5 tries a
    // plan, but only when the coordinator holds a failed script to learn from; model errors add
    // none, so after nothing but model errors it asks for a fixed script again.
    if (n <= 3)
        requestScript();
    else if (n == 5 && !coordinator()->failedAttempts().isEmpty())
        requestPlan();
    else
        requestFixedScript();
}

// Sends the error and script of earlier attempts along, so that the model can correct them instead
// of starting afresh. These two members serve this request only; the fix stages get the
// coordinator's full list of failed attempts.
void RodazPipelineRun::requestScript()
{
    ScriptRequest request;
    request.apiKey = m_apiKey;
    request.userIntent = userIntent();
    request.installedApps = coordinator()->installedApps();
    request.errorContext = m_previousError;
    request.previousScript = m_previousScript;
    request.attemptNumber = m_attempt;
    request.screenContext = m_osContext;
    request.conversationHistory = m_memoryContext;
    m_service->generateScript(request, this, [this](const ScriptResult &result) {
        if (result.ok())
            scriptStage(result.value());
        else
            modelError(result.error().description());
    });
}

// Uses the OpenRouter key whichever provider is selected, read from the state at the time of the
// request; if the state is gone by then the key is empty. The literal true asks for a screenshot
// to be included.
void RodazPipelineRun::requestFixedScript()
{
    const QString key = state() ? state()->openRouterKey() : QString();
    services().fixedScript(key, userIntent(), coordinator()->failedAttempts(), coordinator()->installedApps(), true, this,
                           [this](const ScriptResult &result) {
                               if (result.ok())
                                   scriptStage(result.value());
                               else
                                   modelError(result.error().description());
                           });
}

// The first handler falls back to a fixed script without raising m_attempt, so plan and fallback
// together use up one attempt.
void RodazPipelineRun::requestPlan()
{
    log(QStringLiteral("[Rodaz] Attempting multi-step action plan..."));
    const QString key = state() ? state()->openRouterKey() : QString();
    runActionPlan(key, QStringLiteral("Multi-step plan: "), m_attempt, [this] { requestFixedScript(); },
                  [this](const QString &steps, const QString &report) { planSucceeded(steps, report); });
}

// The four stages are nested because each may only begin once the one before has answered. The
// response and the attempt number are captured by value, since the callbacks can run after this
// method has returned.
void RodazPipelineRun::scriptStage(const ScriptResponse &response)
{
    const int n = m_attempt;
    log(QStringLiteral("[Rodaz] LLM returned script type=%1 script=%2")
            .arg(rawValue(response.scriptType), ModelRequest::leadingCharacters(response.script, 100)));
    advancePanel(2);

    checkSafety(response.script, n, [this, response, n](const std::optional<ScriptSafetyWarning> &warning) {
        // The approval gets the explanation twice, once with the auto-fix note and once plain.
        const QString suffix = n >= 4 ? QStringLiteral(" [Auto-fixed by Claude Opus]") : QString();
        requestApproval(response.script, response.explanation + suffix, response.explanation, response.scriptType, warning, true,
                        [this, response, n] {
                            setRodazState(RodazExecutionState::executing(n));
                            showPill(PillState::rodazExecuting(n, attemptTotal()));
                            advancePanel(3);
                            executeScript(response.script, response.scriptType, [this, response](const ScriptExecutionResult &run) {
                                // A script that did not run properly never reaches the verifier;
                                // its own error is the reason for the next attempt.
                                if (!run.succeeded()) {
                                    stepFailed(response, FailureKind::execution, run.error->description(), QString());
                                    return;
                                }
                                advancePanel(4);
                                coordinator()->updateTaskPlanStatus(QStringLiteral("Verifying the task actually happened..."),
                                                                    RodazTaskStepStatus::inProgress);
                                // Copied because the verifier may answer after the run result,
                                // held here only by reference, is gone.
                                const QString output = run.output;
                                verify(response.script, output, [this, response, output](const RodazVerification &verdict) {
                                    if (verdict.verified)
                                        scriptSucceeded(response, output, verdict);
                                    else
                                        stepFailed(response, FailureKind::verification, QString(), verdict.reason);
                                });
                            });
                        });
    });
}

void RodazPipelineRun::scriptSucceeded(const ScriptResponse &response, const QString &output,
                                       const RodazVerification &verdict)
{
    const QString type = rawValue(response.scriptType);
    const QString model = attemptModel();
    // Makes this the last command, the one a false-success report means when it names none.
    coordinator()->setLastExecuted(response.script, type);
    RodazMemory::remember(userIntent(), response.script, type, output, true);
    RodazTaskHistory::record(historyAttempt(type, response.script, std::nullopt, model));
    // A check the verifier could not make stays visible with the record.
    const bool skipped = verdict.reason.endsWith(QStringLiteral("— skipped"));
    // A skipped check arrives as verified and is told apart only by the ending of its reason text,
    // so that wording and this test must stay in step. A check that was really made leaves no
    // note.
    coordinator()->recordSuccess(userIntent(), response.script, type, model, output,
                                 skipped ? std::optional(verdict.reason) : std::nullopt);
    services().playCue(SoundService::Cue::success);
    setRodazState(RodazExecutionState::success(output));
    pillSucceeded(output);
    advancePanel(4);
    if (skipped)
        panelSkipped(4, verdict.reason);
    coordinator()->updateTaskPlanStatus(QStringLiteral("Script executed successfully"), RodazTaskStepStatus::completed);
    // State and pill show success at once, the panel half a second later. The hide timer of 4 s
    // starts only then, so the state goes idle about 4.5 s after it turned to success. end() waits
    // for the same callback.
    after(std::chrono::milliseconds(500), [this] {
        panelSucceeded();
        services().speak(QStringLiteral("All set"));
        coordinator()->autoHideSuccess();
        end();
    });
}

// The steps take the place of the script and the step report that of the output. The report is
// taken as the result; no verifier is asked here.
void RodazPipelineRun::planSucceeded(const QString &steps, const QString &report)
{
    const QString model = RodazAutoFixService::fixModel;
    RodazMemory::remember(userIntent(), steps, kActionPlanType, report, true);
    RodazTaskHistory::record(historyAttempt(kActionPlanType, steps, std::nullopt, model));
    coordinator()->recordSuccess(userIntent(), steps, kActionPlanType, model, report);
    services().playCue(SoundService::Cue::success);
    setRodazState(RodazExecutionState::success(report));
    pillSucceeded(report);
    advancePanel(4);
    after(std::chrono::milliseconds(500), [this] {
        panelSucceeded();
        services().speak(QStringLiteral("Done"));
        coordinator()->autoHideSuccess();
        end();
    });
}

// Only one of the two texts is filled: error for a script that failed to run, reason for one the
// verifier turned down. Each failed attempt is recorded separately, so a command that works on the
// third try leaves two failures before its success.
void RodazPipelineRun::stepFailed(const ScriptResponse &response, FailureKind kind, const QString &error,
                                  const QString &reason)
{
    const int n = m_attempt;
    QString errorText = error;
    if (kind == FailureKind::verification) {
        log(QStringLiteral("[Rodaz] Verification failed on attempt %1: %2").arg(n).arg(reason));
        // The prefix tells the next model that a clean exit was not enough, which the verifier's
        // reason alone might not make plain.
        errorText = QStringLiteral("FALSE SUCCESS: script exited cleanly but the task did not actually happen. Verifier: ")
            + reason;
    }
    const QString type = rawValue(response.scriptType);
    RodazTaskHistory::record(historyAttempt(type, response.script, errorText, attemptModel()));
    coordinator()->recordFailure(userIntent(), response.script, type, errorText, attemptModel());
    // Must happen before attemptHead(), which looks at this list to choose between plan and fixed
    // script.
    coordinator()->appendFailedAttempt({response.script, errorText, type});
    if (kind == FailureKind::execution)
        log(QStringLiteral("[Rodaz] Attempt %1 failed: %2").arg(n).arg(errorText));

    if (n < maxAttempts) {
        if (kind == FailureKind::execution && n == 3)
            log(QStringLiteral("[Rodaz] Normal retries exhausted. Escalating to auto-fix with Claude Opus..."));
        m_previousScript = response.script;
        m_previousError = errorText;
        // Raised only after the records above, because attemptModel() depends on it: after attempt
        // 3 it would already name the fix model.
        ++m_attempt;
        attemptHead();
        return;
    }
    // The user gets the verifier's plain reason, without the prefix meant for the models.
    finalFailure(kind, kind == FailureKind::verification ? reason : error);
}

// There is no script to blame, so nothing goes into the history or the list of failed attempts.
// The error still uses up an attempt: three in a row lead to the fix model at attempt 4.
void RodazPipelineRun::modelError(const QString &description)
{
    if (m_attempt < maxAttempts) {
        log(QStringLiteral("[Rodaz] LLM error on attempt %1, will retry: %2").arg(m_attempt).arg(description));
        m_previousError = description;
        ++m_attempt;
        attemptHead();
        return;
    }
    finalFailure(FailureKind::model, description);
}

// The state gets a full sentence that depends on the kind of failure, while the pill gets the bare
// description.
void RodazPipelineRun::finalFailure(FailureKind kind, const QString &description)
{
    QString stateText;
    switch (kind) {
    case FailureKind::execution:
        stateText = QStringLiteral("Failed after %1 attempts (including auto-fix). Last error: ").arg(maxAttempts)
            + description;
        break;
    case FailureKind::verification: stateText = QStringLiteral("Task didn't take effect: ") + description; break;
    case FailureKind::model: stateText = QStringLiteral("LLM error: ") + description; break;
    }
    // The fail sound is kept for scripts that ran or were tried; a model error at the end gets
    // only the spoken phrase.
    if (kind != FailureKind::model)
        services().playCue(SoundService::Cue::fail);
    setRodazState(RodazExecutionState::failed(stateText, maxAttempts));
    pillFailed(description);
    panelFailed();
    if (kind == FailureKind::execution)
        coordinator()->updateTaskPlanStatus(QStringLiteral("Failed: ") + description, RodazTaskStepStatus::failed);
    else if (kind == FailureKind::verification)
        coordinator()->updateTaskPlanStatus(QStringLiteral("Verification failed: ") + description,
                                            RodazTaskStepStatus::failed);
    services().speak(QStringLiteral("That didn't work"));
    coordinator()->autoHideFailure();
    end();
}
