#pragma once

#include "Models/RodazExecutionState.h"
#include "Services/AI/ScriptSafetyCheck.h"
#include "Services/Rodaz/RodazCoordinator.h"
#include "Services/Dictation/StatusPill.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>

#include <memory>

// What the Rodaz command run and the false-success retry run share: one run
// of the coordinator's pipeline task, with its steps (approval, execution,
// verification, plan execution) and the pill, panel and state it drives.
//
// A run lives until it ends by itself or its task is cancelled. Cancelling
// stops it at once: its requests are abandoned, a running script is stopped
// with its whole process group, a pending approval counts as refused, and no
// later step runs, so nothing more is recorded, shown, played or spoken.
class RodazRun : public QObject
{
public:
    RodazRun(RodazCoordinator *coordinator, std::shared_ptr<RodazCoordinator::PipelineTask> task,
             const QString &userIntent);
    ~RodazRun() override;

    virtual void start() = 0;

protected:
    // How many attempts the run makes at most, as the pill counts them.
    virtual int attemptTotal() const = 0;

protected:
    using PillState = StatusPill::PillState;

    // Ends the run; nothing of it runs afterwards.
    void end();

    RodazCoordinator *coordinator() const { return m_coordinator; }
    AppState *state() const;
    const RodazCoordinator::Services &services() const { return m_coordinator->services(); }
    const QString &userIntent() const { return m_userIntent; }

    void setRodazState(const RodazExecutionState &state);
    void showPill(const PillState &state);
    void pillSucceeded(const QString &output);
    // `cause`: why the run ended without success, when not because every
    // attempt failed.
    void pillFailed(const QString &error, const QString &cause = QString());
    void hidePill();
    void showPanel();
    void advancePanel(int step);
    void panelSucceeded();
    void panelFailed();
    void hidePanel();
    // The step did not run (a verification the verifier could not make).
    void panelSkipped(int step, const QString &reason);
    void setPanelAwaitingUser(bool awaiting);
    void setPanelModelName(const QString &name);

    // Asks the approval gate (unless automatic execution is on) and answers
    // on this run; a refusal has already reset the state, the pill and the
    // panel. With `logLines` the gate's steps are logged.
    // A script with a warning of the safety check is always asked about.
    void requestApproval(const QString &script, const QString &stateExplanation, const QString &explanation,
                         ScriptType type, const std::optional<ScriptSafetyWarning> &warning, bool logLines,
                         std::function<void()> approved);
    void executeScript(const QString &script, ScriptType type, std::function<void(const ScriptExecutionResult &)> done);
    void executePlan(const RodazActionPlan &plan, std::function<void(const RodazCoordinator::PlanOutcome &)> done);
    void verify(const QString &script, const QString &output, std::function<void(const RodazVerification &)> done);
    // Runs work after the delay, on this run.
    void after(std::chrono::milliseconds delay, std::function<void()> work);

    // Runs the safety check once on the script, on a pool thread, so that the
    // window keeps answering whatever the script holds. A script the check
    // refuses ends the run at once as attempt `attempt`, showing the reason,
    // without cue, speech or record; any other goes on with `passed` and the
    // check's warning, if any.
    void checkSafety(const QString &script, int attempt,
                     std::function<void(const std::optional<ScriptSafetyWarning> &warning)> passed);

    // Asks the auto-fix stage for a multi-step action plan with apiKey and,
    // once the plan passes the safety check (on a pool thread) and the
    // approval gate (the state showing stateLabel followed by the plan's
    // explanation), runs it as attempt `attempt`. A plan the check cannot
    // read through is asked about whatever the trust setting. A plan that
    // cannot be made, that the safety check refuses or whose step fails
    // while running is logged and `fallback` runs instead; a plan stopped
    // because its input would not have reached the user's window ends the
    // run as a failure with the reason; a plan that ran hands its steps
    // text and report to `succeeded`.
    void runActionPlan(const QString &apiKey, const QString &stateLabel, int attempt, std::function<void()> fallback,
                       std::function<void(const QString &steps, const QString &report)> succeeded);

    RodazTaskAttempt historyAttempt(const QString &scriptType, const QString &script,
                                    const std::optional<QString> &error, const QString &model) const;

private:
    void abort();
    // Orvel's window back in its place and the keyboard on the user's
    // window, then `work` with whether the keyboard got there, unless the
    // run ended meanwhile.
    void handBackDesktop(std::function<void(bool focusArrived)> work);
    // A plan step refused before it acted (its input would not have reached
    // the user's window) ends the run as attempt `attempt`, showing why.
    void stopRefusedPlan(const QString &refusal, int attempt);
    void startScript(const QString &script, ScriptType type, std::function<void(const ScriptExecutionResult &)> done);
    // Runs `check` on a pool thread and hands its answer to `done` on this
    // run, unless the run ended meanwhile (the check is then cancelled).
    void whenChecked(QFuture<std::optional<ScriptSafetyWarning>> check,
                     std::function<void(const std::optional<ScriptSafetyWarning> &)> done);

    QPointer<RodazCoordinator> m_coordinator;
    std::shared_ptr<RodazCoordinator::PipelineTask> m_task;
    QString m_userIntent;
    QPointer<AppState> m_state;
    quint64 m_userWindow = 0;
    QFutureWatcher<ScriptExecutionResult> *m_script = nullptr;
    QFutureWatcher<std::optional<ScriptSafetyWarning>> *m_check = nullptr;
    bool m_ended = false;
};
