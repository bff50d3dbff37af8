/*
 * Supplies the asynchronous steps that a run is built from and ties them to one pipeline task.
 * Each step takes a callback and calls it only if the run may go on, so a derived run is a chain:
 * safety check, approval, handing the desktop back, execution, verification. m_ended is shared by
 * all of them: end() sets it once, and answers that come later are dropped. State, pill and panel
 * are updated along the way, and a missing one is passed over. A step that stops the run itself,
 * such as a refused approval, calls end() and leaves the callback uncalled.
 */
#include "Services/Rodaz/RodazRun.h"

#include "Core/Logging.h"
#include "Services/AI/ScriptSafetyCheck.h"
#include "Models/AppState.h"
#include "Services/Rodaz/ActionPlanExecutor.h"
#include "Services/Rodaz/PlanSafetyCheck.h"
#include "Services/Rodaz/TaskPlanPanel.h"

namespace {

// noquote() keeps Qt from wrapping the line in quotes and escaping its characters.
void log(const QString &line) { qCInfo(lcRodaz).noquote() << line; }

} // namespace

// The user's window is noted at construction, so later steps hand the keyboard back to that
// window, whatever has the focus by then.
RodazRun::RodazRun(RodazCoordinator *coordinator, std::shared_ptr<RodazCoordinator::PipelineTask> task,
                   const QString &userIntent)
    : QObject(coordinator)
    , m_coordinator(coordinator)
    , m_task(std::move(task))
    , m_userIntent(userIntent)
    , m_state(coordinator->appState())
    , m_userWindow(coordinator->services().userWindow())
{
    // The task is shared and may outlive the run, so its cancel handler holds a guarded pointer,
    // which turns null when the run is deleted.
    const QPointer<RodazRun> self(this);
    m_task->onCancel([self] {
        if (self)
            self->abort();
    });
}

// Deleting a watcher does not cancel its future, so work still running is cancelled here. This
// matters when the coordinator, as parent, deletes the run before it has ended.
RodazRun::~RodazRun()
{
    if (m_script && m_script->isRunning())
        m_script->cancel();
    if (m_check && m_check->isRunning())
        m_check->cancel();
}

// A second call does nothing. The flag goes up before finish(), so code that finish() sets off
// already finds the run ended. deleteLater() is needed because end() is often called from inside
// the run's own callbacks; the object stays valid until control is back in the event loop, and
// until then m_ended holds late answers back.
void RodazRun::end()
{
    if (m_ended)
        return;
    m_ended = true;
    m_task->finish();
    deleteLater();
}

// The watchers report through the event loop, so when their finished handlers run, m_ended is
// already set and no next step starts.
void RodazRun::abort()
{
    // Stops a running script with its group; requests made on this run are
    // abandoned when it goes.
    if (m_script)
        m_script->cancel();
    if (m_check)
        m_check->cancel();
    end();
}

// Null once the application state is gone, as m_state is a guarded pointer, so callers have to
// check.
AppState *RodazRun::state() const { return m_state; }

void RodazRun::setRodazState(const RodazExecutionState &state)
{
    if (m_state)
        m_state->setRodazState(state);
}

// The pill is looked up on each call and may be missing; the run then goes on without it. The
// panel helpers below work the same way.
void RodazRun::showPill(const PillState &state)
{
    if (auto *pill = m_coordinator->pill())
        pill->show(state);
}

void RodazRun::pillSucceeded(const QString &output)
{
    if (auto *pill = m_coordinator->pill())
        pill->showRodazSuccess(output);
}

void RodazRun::pillFailed(const QString &error, const QString &cause)
{
    if (auto *pill = m_coordinator->pill())
        pill->showRodazFailed(error, cause);
}

void RodazRun::hidePill()
{
    if (auto *pill = m_coordinator->pill())
        pill->hide();
}

void RodazRun::showPanel()
{
    if (auto *panel = m_coordinator->taskPlanPanel())
        panel->show(m_userIntent);
}

void RodazRun::advancePanel(int step)
{
    if (auto *panel = m_coordinator->taskPlanPanel())
        panel->advanceTo(step);
}

void RodazRun::panelSucceeded()
{
    if (auto *panel = m_coordinator->taskPlanPanel())
        panel->markSuccess();
}

void RodazRun::panelFailed()
{
    if (auto *panel = m_coordinator->taskPlanPanel())
        panel->markFailed();
}

void RodazRun::hidePanel()
{
    if (auto *panel = m_coordinator->taskPlanPanel())
        panel->hide();
}

void RodazRun::setPanelAwaitingUser(bool awaiting)
{
    if (auto *panel = m_coordinator->taskPlanPanel())
        panel->taskPlan()->setAwaitingUser(awaiting);
}

void RodazRun::panelSkipped(int step, const QString &reason)
{
    if (auto *panel = m_coordinator->taskPlanPanel())
        panel->taskPlan()->markSkipped(step, reason);
}

void RodazRun::setPanelModelName(const QString &name)
{
    if (auto *panel = m_coordinator->taskPlanPanel())
        panel->taskPlan()->setModelName(name);
}

// Either approved runs inside this call, or it runs later from the gate's answer, or the run ends
// and approved is not called. With trust at autoExecute and no warning it runs at once; the same
// trust with a warning goes to the gate. Without an application state the trust is unknown, so the
// gate is used too.
void RodazRun::requestApproval(const QString &script, const QString &stateExplanation, const QString &explanation,
                               ScriptType type, const std::optional<ScriptSafetyWarning> &warning, bool logLines,
                               std::function<void()> approved)
{
    // Commands the check could not know are never run unasked.
    const bool autoExecute =
        m_state && m_state->scriptExecutionTrust() == ScriptExecutionTrust::autoExecute && !warning;
    if (warning && m_state && m_state->scriptExecutionTrust() == ScriptExecutionTrust::autoExecute)
        log(QStringLiteral("[Rodaz] Asking despite automatic execution: %1").arg(warning->message()));
    const auto &gate = m_coordinator->onPermissionRequest;
    if (logLines)
        log(QStringLiteral("[Rodaz] Permission check: trust=%1 hasCallback=%2")
                .arg(m_state ? rawValue(m_state->scriptExecutionTrust()) : QString())
                .arg(gate ? 1 : 0));
    if (autoExecute) {
        if (logLines)
            log(QStringLiteral("[Rodaz] Auto-execute enabled, skipping permission"));
        approved();
        return;
    }
    if (logLines)
        log(QStringLiteral("[Rodaz] Setting awaitingPermission state..."));
    setRodazState(RodazExecutionState::awaitingPermission(script, stateExplanation, type));
    // The pill and the panel say the run waits for the user.
    showPill(PillState::rodazAwaitingApproval());
    setPanelAwaitingUser(true);
    if (!gate) {
        // Nobody can be asked, so a script that needs approval is never run unasked.
        log(QStringLiteral("[Rodaz] No permission callback set — the script is not run"));
        setRodazState(RodazExecutionState::idle());
        hidePill();
        hidePanel();
        end();
        return;
    }
    if (logLines)
        log(QStringLiteral("[Rodaz] Calling onPermissionRequest callback, awaiting user response..."));
    // Answered once; an answer after the run ended (cancelled) is ignored.
    const QPointer<RodazRun> self(this);
    // Shared, because std::function may copy the handler: all copies see the same flag, so a
    // second answer cannot run approved again.
    auto answered = std::make_shared<bool>(false);
    const QString shownWarning = warning ? warning->message() : QString();
    gate(m_userIntent, script, explanation, type, shownWarning, [self, answered, logLines, approved](bool shouldExecute) {
        if (*answered || !self || self->m_ended)
            return;
        *answered = true;
        self->setPanelAwaitingUser(false);
        if (logLines)
            log(QStringLiteral("[Rodaz] User responded: shouldExecute=%1").arg(shouldExecute ? 1 : 0));
        if (shouldExecute) {
            approved();
            return;
        }
        self->setRodazState(RodazExecutionState::idle());
        self->hidePill();
        self->hidePanel();
        self->end();
    });
}

// With no handler installed, work runs at once and is told that the focus arrived. With one, the
// answer may come late: the pointer covers a run already deleted, the flag one that has ended but
// still waits for its deletion.
void RodazRun::handBackDesktop(std::function<void(bool focusArrived)> work)
{
    const auto &handBack = m_coordinator->onHandBackDesktop;
    if (!handBack) {
        work(true);
        return;
    }
    const QPointer<RodazRun> self(this);
    handBack(m_userWindow, [self, work](bool focusArrived) {
        if (self && !self->m_ended)
            work(focusArrived);
    });
}

void RodazRun::executeScript(const QString &script, ScriptType type,
                             std::function<void(const ScriptExecutionResult &)> done)
{
    // A script acts through its commands, not through keys Orvel sends: it
    // runs whether or not the window manager gave the keyboard back.
    handBackDesktop([this, script, type, done](bool) { startScript(script, type, done); });
}

void RodazRun::startScript(const QString &script, ScriptType type,
                           std::function<void(const ScriptExecutionResult &)> done)
{
    // Dropping the old watcher also drops its connection, so an earlier script that finishes late
    // cannot reach the new callback.
    delete m_script;
    m_script = new QFutureWatcher<ScriptExecutionResult>(this);
    // Connected before setFuture(), so the finished signal is not missed when the future is
    // already done.
    connect(m_script, &QFutureWatcherBase::finished, this, [this, done] {
        // result() needs a stored result, and a cancelled future can finish without one.
        if (m_ended || m_script->isCanceled() || m_script->future().resultCount() == 0)
            return;
        done(m_script->result());
    });
    m_script->setFuture(services().executeScript(script, type));
}

void RodazRun::executePlan(const RodazActionPlan &plan, std::function<void(const RodazCoordinator::PlanOutcome &)> done)
{
    handBackDesktop([this, plan, done](bool focusArrived) {
        // The plan's keys and typing would go wherever the keyboard is now.
        if (!focusArrived) {
            // Only the refusal is set, so the caller handles this in the same branch as a refusal
            // during the plan. In runActionPlan() that branch ends the run instead of calling the
            // fallback.
            done(RodazCoordinator::PlanOutcome{{}, std::nullopt, ActionPlanExecutor::focusNotBackRefusal()});
            return;
        }
        const QPointer<RodazRun> self(this);
        services().executePlan(plan, m_userWindow, this, [self, done](const RodazCoordinator::PlanOutcome &outcome) {
            if (self && !self->m_ended)
                done(outcome);
        });
    });
}

// Shows the refusal and ends the run without a cue, speech or a record.
void RodazRun::stopRefusedPlan(const QString &refusal, int attempt)
{
    log(QStringLiteral("[Rodaz] Action plan stopped: %1").arg(refusal));
    setRodazState(RodazExecutionState::failed(refusal, attempt));
    pillFailed(refusal, QStringLiteral("Stopped before acting in the wrong window"));
    panelFailed();
    m_coordinator->autoHideFailure();
    end();
}

// A verdict can arrive after end() while the object still waits for its deletion, so the flag is
// tested before done is called.
void RodazRun::verify(const QString &script, const QString &output, std::function<void(const RodazVerification &)> done)
{
    const QString key = m_state ? m_state->openRouterKey() : QString();
    services().verify(key, m_userIntent, script, output, this, [this, done](const RodazVerification &verdict) {
        if (!m_ended)
            done(verdict);
    });
}

// The flag is tested when the delay is over, not when it is set, so work is dropped if the run
// ended in between.
void RodazRun::after(std::chrono::milliseconds delay, std::function<void()> work)
{
    services().schedule(delay, this, [this, work] {
        if (!m_ended)
            work();
    });
}

void RodazRun::whenChecked(QFuture<std::optional<ScriptSafetyWarning>> check,
                           std::function<void(const std::optional<ScriptSafetyWarning> &)> done)
{
    // Cancelled first, since deleting the watcher alone would leave the earlier check running with
    // nobody to take its answer.
    if (m_check && m_check->isRunning())
        m_check->cancel();
    delete m_check;
    m_check = new QFutureWatcher<std::optional<ScriptSafetyWarning>>(this);
    connect(m_check, &QFutureWatcherBase::finished, this, [this, done] {
        if (m_ended || m_check->isCanceled() || m_check->future().resultCount() == 0)
            return;
        done(m_check->result());
    });
    m_check->setFuture(check);
}

// There are three answers: no warning goes on, a warning that is not a refusal goes on and makes
// requestApproval() ask the user, and a refusal ends the run here without calling passed.
void RodazRun::checkSafety(const QString &script, int attempt,
                           std::function<void(const std::optional<ScriptSafetyWarning> &)> passed)
{
    whenChecked(ScriptSafetyCheck::checkInBackground(script),
                [this, attempt, passed](const std::optional<ScriptSafetyWarning> &warning) {
        if (!warning || !warning->refused()) {
            passed(warning);
            return;
        }
        const QString reason = warning->message();
        setRodazState(RodazExecutionState::failed(reason, attempt));
        pillFailed(reason, QStringLiteral("Blocked by the safety check"));
        panelFailed();
        m_coordinator->autoHideFailure();
        end();
    });
}

// Each stage captures by value what the later ones need, since this call has returned before they
// run. When the user refuses the plan, neither fallback nor succeeded is called, because
// requestApproval() ends the run itself.
void RodazRun::runActionPlan(const QString &apiKey, const QString &stateLabel, int attempt,
                             std::function<void()> fallback,
                             std::function<void(const QString &steps, const QString &report)> succeeded)
{
    services().actionPlan(apiKey, userIntent(), m_coordinator->failedAttempts(), m_coordinator->installedApps(), this,
                          [this, stateLabel, attempt, fallback, succeeded](const LLMResult<RodazActionPlan> &result) {
        if (!result.ok()) {
            log(QStringLiteral("[Rodaz] Action plan failed: %1").arg(result.error().description()));
            fallback();
            return;
        }
        const RodazActionPlan plan = result.value();
        whenChecked(PlanSafetyCheck::checkInBackground(plan),
                    [this, plan, stateLabel, attempt, fallback, succeeded](const std::optional<ScriptSafetyWarning> &warning) {
            // A plan with a step the safety check refuses is refused as a whole.
            if (warning && warning->refused()) {
                log(QStringLiteral("[Rodaz] Action plan failed: %1").arg(warning->message()));
                fallback();
                return;
            }
            // Built once, so the text the user approves is the same text that succeeded receives.
            const QString steps = plan.stepsText();
            requestApproval(steps, stateLabel + plan.explanation, plan.explanation, ScriptType::combined, warning, false,
                            [this, plan, steps, attempt, fallback, succeeded] {
                setRodazState(RodazExecutionState::executing(attempt));
                showPill(PillState::rodazExecuting(attempt, attemptTotal()));
                advancePanel(3);
                executePlan(plan, [this, steps, attempt, fallback, succeeded](const RodazCoordinator::PlanOutcome &outcome) {
                    // Input that would have gone to the wrong window ends the
                    // run: no other script runs in its place, and the user
                    // sees why.
                    if (outcome.refusal) {
                        stopRefusedPlan(*outcome.refusal, attempt);
                        return;
                    }
                    // An outcome with neither a refusal nor an error counts as a plan that ran.
                    if (outcome.error) {
                        log(QStringLiteral("[Rodaz] Action plan failed: %1").arg(*outcome.error));
                        fallback();
                        return;
                    }
                    succeeded(steps, outcome.report);
                });
            });
        });
    });
}

// The success flag is worked out from error: std::nullopt gives true, while any text, even an
// empty one, gives false. The values are given by position, so their order has to follow the
// fields of RodazTaskAttempt.
RodazTaskAttempt RodazRun::historyAttempt(const QString &scriptType, const QString &script,
                                          const std::optional<QString> &error, const QString &model) const
{
    return RodazTaskAttempt{QDateTime::currentDateTimeUtc(), m_userIntent, scriptType, script, error, !error,
                            model, services().osContext()};
}
