/*
 * Works through a second round for a command as a chain of callbacks: ask for a script, check it,
 * get approval, execute, verify. m_retry decides where the chain goes: a failed request or script
 * at 1 raises it to 2 and returns through retryHead(), while one at 2 closes the run. A failed
 * script is added to the coordinator's list before the next request, because that request sends
 * the list along. The steps come from RodazRun, which also drops answers that arrive after the run
 * has ended.
 */
#include "Services/Rodaz/RodazRetryRun.h"

#include "Core/Logging.h"
#include "Models/AppState.h"
#include "Services/Rodaz/RodazMemory.h"
#include "Services/Rodaz/RodazTaskHistory.h"

namespace {

void log(const QString &line) { qCInfo(lcRodaz).noquote() << line; }

} // namespace

void RodazRetryRun::start()
{
    // Without the application state there is no key to ask with, so the task is finished at once.
    if (!state()) {
        end();
        return;
    }
    // Read once and used for the requests of both retries; verify() reads the key afresh.
    m_key = state()->openRouterKey();
    showPanel();
    retryHead();
}

// Expects m_retry to be set already. State, pill and panel go back to the thinking stage, so retry
// 2 does not go on from where retry 1 left the panel.
void RodazRetryRun::retryHead()
{
    setRodazState(RodazExecutionState::generatingScript());
    showPill(PillState::rodazThinking());
    advancePanel(0);
    log(QStringLiteral("[Rodaz] Auto-fix retry %1 for false success: %2").arg(m_retry).arg(userIntent()));
    if (m_retry == 1)
        repairedScript();
    else
        actionPlan();
}

void RodazRetryRun::repairedScript()
{
    // This is 2 when the action plan fell back to a script. A failed request then closes the run,
    // since retryHead() would ask for the plan again and could loop.
    const int n = m_retry;
    services().fixedScript(m_key, userIntent(), coordinator()->failedAttempts(), coordinator()->installedApps(), true, this,
                           [this, n](const ScriptResult &result) {
        if (!result.ok()) {
            if (n == 1) {
                m_retry = 2;
                retryHead();
            } else {
                failedForGood(QStringLiteral("Auto-fix failed: ") + result.error().description(),
                              result.error().description(), false);
            }
            return;
        }
        // Copied, because the check, the approval and the execution answer after this callback has
        // returned.
        const ScriptResponse response = result.value();
        advancePanel(2);
        checkSafety(response.script, n, [this, response, n](const std::optional<ScriptSafetyWarning> &warning) {
            requestApproval(response.script, response.explanation + QStringLiteral(" [Auto-fix retry]"),
                            response.explanation, response.scriptType, warning, false, [this, response, n] {
                setRodazState(RodazExecutionState::executing(n));
                showPill(PillState::rodazExecuting(n, attemptTotal()));
                advancePanel(3);
                executeScript(response.script, response.scriptType, [this, response](const ScriptExecutionResult &run) {
                    if (!run.succeeded()) {
                        const QString description = run.error->description();
                        scriptFailed(response, description, QStringLiteral("Auto-fix failed after retries: ") + description,
                                     description);
                        return;
                    }
                    advancePanel(4);
                    const QString output = run.output;
                    verify(response.script, output, [this, response, output](const RodazVerification &verdict) {
                        if (verdict.verified) {
                            // A verified verdict whose reason ends this way was not really
                            // checked. The reason travels on as a note, and succeeded() marks step
                            // 4 as skipped.
                            const bool skipped = verdict.reason.endsWith(QStringLiteral("— skipped"));
                            succeeded(response.script, rawValue(response.scriptType), output,
                                      skipped ? std::optional(verdict.reason) : std::nullopt);
                            return;
                        }
                        log(QStringLiteral("[Rodaz] Auto-fix verification failed on attempt %1: %2").arg(m_retry).arg(verdict.reason));
                        // The prefix sets this case apart from a script that exited with an error,
                        // both in the records and in the list sent with the next request.
                        scriptFailed(response,
                                     QStringLiteral("FALSE SUCCESS: script exited cleanly but the task did not actually "
                                                    "happen. Verifier: ")
                                         + verdict.reason,
                                     QStringLiteral("Task didn't take effect: ") + verdict.reason, verdict.reason);
                    });
                });
            });
        });
    });
}

void RodazRetryRun::actionPlan()
{
    // Only retry 2 comes here, hence the fixed attempt number. The fallback keeps m_retry at 2, so
    // it is the last thing tried.
    runActionPlan(m_key, QStringLiteral("Retry plan: "), 2, [this] { repairedScript(); },
                  [this](const QString &steps, const QString &report) {
                      succeeded(steps, QStringLiteral("actionPlan"), report, std::nullopt);
                  });
}

// The failure is stored before retryHead() runs, so the plan request already includes this script
// and its error.
void RodazRetryRun::scriptFailed(const ScriptResponse &response, const QString &errorText, const QString &finalState,
                                 const QString &pillText)
{
    const QString type = rawValue(response.scriptType);
    const QString model = RodazAutoFixService::fixModel;
    coordinator()->appendFailedAttempt({response.script, errorText, type});
    RodazTaskHistory::record(historyAttempt(type, response.script, errorText, model));
    coordinator()->recordFailure(userIntent(), response.script, type, errorText, model);
    if (m_retry == 1) {
        m_retry = 2;
        retryHead();
        return;
    }
    failedForGood(finalState, pillText, true);
}

// Shared by scripts and plans: for a plan, script holds the steps text and type is "actionPlan".
void RodazRetryRun::succeeded(const QString &script, const QString &type, const QString &output,
                              const std::optional<QString> &note)
{
    const QString model = RodazAutoFixService::fixModel;
    coordinator()->setLastExecuted(script, type);
    RodazMemory::remember(userIntent(), script, type, output, true);
    RodazTaskHistory::record(historyAttempt(type, script, std::nullopt, model));
    coordinator()->recordSuccess(userIntent(), script, type, model, output, note);
    services().playCue(SoundService::Cue::success);
    setRodazState(RodazExecutionState::success(output));
    pillSucceeded(output);
    if (note)
        panelSkipped(4, *note);
    panelSucceeded();
    services().speak(QStringLiteral("Done"));
    coordinator()->autoHideSuccess();
    end();
}

// Reached only with m_retry at 2, hence the constant below. The cue is left out when the model
// gave no script and played when a script ran and failed.
void RodazRetryRun::failedForGood(const QString &stateText, const QString &pillText, bool cue)
{
    if (cue)
        services().playCue(SoundService::Cue::fail);
    setRodazState(RodazExecutionState::failed(stateText, 2));
    pillFailed(pillText);
    panelFailed();
    services().speak(QStringLiteral("That didn't work"));
    coordinator()->autoHideFailure();
    end();
}
