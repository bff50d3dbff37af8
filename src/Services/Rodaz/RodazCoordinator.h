#pragma once

#include "Models/Enums.h"
#include "Models/RodazLog.h"
#include "Services/AI/LLMService.h"
#include "Services/AI/ScriptExecutionService.h"
#include "Services/Dictation/SoundService.h"
#include "Services/Rodaz/RodazAutoFixService.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AppState;
class ModelStore;
class StatusPill;
class TaskPlanPanel;
class VocraTTSService;

// Runs Rodaz commands: the recording coordinator, the record screen and the
// history page hand it the command text, Escape and the pill's stop button
// cancel it. A command becomes a script (or, late, a multi-step plan) that
// passes the safety check and the approval gate, runs, is verified, retried
// and escalated, recorded and remembered; the outcome is shown and spoken.
// Created once at start-up with every field empty; the start-up wiring sets
// the shared state (held weakly), the pill, the task-plan panel and the
// store. Main thread only.
class RodazCoordinator : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created once at start-up")

public:
    // The handle of one running pipeline. Cancelling it tells every waiter
    // registered with onCancel() (a pending script approval answers "denied").
    class PipelineTask
    {
    public:
        bool isCancelled() const { return m_cancelled; }
        // The run has ended, by itself or cancelled.
        bool isFinished() const { return m_finished; }
        void cancel();
        void finish();
        // Runs at once when the task is already cancelled.
        void onCancel(std::function<void()> handler);

    private:
        bool m_cancelled = false;
        bool m_finished = false;
        QList<std::function<void()>> m_handlers;
    };

    using FailedAttempt = RodazFailedAttempt;

    // The approval gate the main window installs: shows the script with the
    // command of the run that asks and the safety check's warning for it
    // (empty when none; the run checked it once) and answers true (run it)
    // or false (refuse) through `answer`. An answer after the run was
    // cancelled is ignored.
    using PermissionRequest =
        std::function<void(const QString &userIntent, const QString &script, const QString &explanation,
                           ScriptType type, const QString &warning, std::function<void(bool approved)> answer)>;

    // How a multi-step plan ran: the step report, or why it stopped: a step
    // that failed, or a step refused before it acted because its input
    // would not have reached the user's window.
    struct PlanOutcome {
        QString report;
        std::optional<QString> error;
        std::optional<QString> refusal;
    };

    // What a run calls beyond the shared state, the pill and the panel; each
    // member defaults to the real service. Tests replace them.
    struct Services {
        std::function<std::unique_ptr<LLMService>(LLMProvider, AppState *)> scriptClient;
        std::function<void(const QString &apiKey, const QString &userIntent, const QList<FailedAttempt> &,
                           const QStringList &installedApps, bool includeScreenshot, QObject *context,
                           RodazAutoFixService::ScriptDone)>
            fixedScript;
        std::function<void(const QString &apiKey, const QString &userIntent, const QList<FailedAttempt> &,
                           const QStringList &installedApps, QObject *context, RodazAutoFixService::PlanDone)>
            actionPlan;
        std::function<void(const QString &apiKey, const QString &userIntent, const QString &script,
                           const QString &output, QObject *context, RodazAutoFixService::VerifyDone)>
            verify;
        // Runs on its own; the future is cancelled when the run is, which
        // stops the script's whole process group.
        std::function<QFuture<ScriptExecutionResult>(const QString &script, ScriptType type)> executeScript;
        // Runs the plan on the desktop, its input meant for userWindow (0:
        // whichever window of another program has the keyboard).
        std::function<void(const RodazActionPlan &, quint64 userWindow, QObject *context,
                           std::function<void(const PlanOutcome &)>)>
            executePlan;
        std::function<QString()> osContext;
        // The window the user works in when a run starts (0 for none): the
        // run's scripts, keys and typing are meant for it.
        std::function<quint64()> userWindow;
        std::function<void(SoundService::Cue)> playCue;
        std::function<void(const QString &phrase)> speak;
        // Runs work after the delay unless context is gone by then.
        std::function<void(std::chrono::milliseconds, QObject *context, std::function<void()>)> schedule;
    };

    // The command a false-success report is about.
    struct ReportedCommand {
        QString userIntent;
        QString script;
        QString scriptType;
    };

    explicit RodazCoordinator(QObject *parent = nullptr);
    ~RodazCoordinator() override;

    AppState *appState() const;
    void setAppState(AppState *state);
    StatusPill *pill() const;
    void setPill(StatusPill *pill);
    TaskPlanPanel *taskPlanPanel() const;
    void setTaskPlanPanel(TaskPlanPanel *panel);
    ModelStore *modelContainer() const;
    void setModelContainer(ModelStore *store);
    // Where the spoken phrases go; without one nothing is spoken.
    void setSpeech(VocraTTSService *speech);

    const Services &services() const { return m_services; }
    // Members left empty keep their defaults.
    void setServices(const Services &services);

    PermissionRequest onPermissionRequest;

    // Installed by the application: before a script or plan runs, Orvel's
    // main window goes back to where it was and the keyboard to the user's
    // window; `ready` runs once it is there (true), or once the wait for it
    // is over (false). A plan does not run when the keyboard did not come
    // back. Without one a run goes on at once.
    std::function<void(quint64 userWindow, std::function<void(bool focusArrived)> ready)> onHandBackDesktop;

    // Takes a spoken or typed command; returns at once, the run goes on in
    // the pipeline task.
    void handleTranscript(const QString &text);
    // Stops the current run, if any, and resets what the user sees. Every way
    // out of Rodaz ends here: Escape, the pill's stop button, and any change
    // of the mode away from Rodaz (seen on the shared state).
    void cancelPipeline();
    // The screens' way out of a Rodaz run (the record screen's clear, the
    // window's mode pill): a run the state shows is cancelled through
    // `cancel` when set, else through the coordinator when there is one; the
    // state is idle afterwards, with or without a coordinator.
    static void cancelShownRun(AppState &state, RodazCoordinator *coordinator, const std::function<void()> &cancel);
    // A run has started and not yet ended.
    bool isRunning() const;
    // "Clear all" on the history page: the Rodaz memory and task history
    // are forgotten, in the settings file and here (the last command and
    // its failed attempts), so no later request carries a deleted run. A
    // run under way keeps what it started with.
    void forgetHistory();
    // The user says the reported command did not really work: records it as
    // a failure and retries it twice with the auto-fix stages. Without a
    // reported command the last command is meant.
    void handleFalseSuccess(const std::optional<QByteArray> &screenshot, const QString &osContext,
                            const QString &reportedOutput, const std::optional<ReportedCommand> &reported = std::nullopt);

    QStringList installedApps() const { return m_installedApps; }
    bool hasDiscoveredApps() const { return m_hasDiscoveredApps; }
    QList<FailedAttempt> failedAttempts() const { return m_failedAttempts; }
    QString lastUserIntent() const { return m_lastUserIntent; }
    QString lastExecutedScript() const { return m_lastExecutedScript; }
    QString lastScriptType() const { return m_lastScriptType; }
    std::shared_ptr<PipelineTask> pipelineTask() const { return m_pipelineTask; }

    // --- shared by the runs ---------------------------------------------------
    void updateTaskPlanStatus(const QString &message, RodazTaskStepStatus type);
    // Back to idle 4 s after a success, 6 s after a failure, unless a newer
    // run has begun meanwhile.
    void autoHideSuccess();
    void autoHideFailure();
    void recordSuccess(const QString &userIntent, const QString &script, const QString &scriptType,
                       const QString &model, const QString &output, const std::optional<QString> &note = std::nullopt);
    void recordFailure(const QString &userIntent, const QString &script, const QString &scriptType,
                       const QString &error, const QString &model);
    void saveRodazLog(const RodazLog &log);
    void appendFailedAttempt(const FailedAttempt &attempt) { m_failedAttempts.append(attempt); }
    void setLastExecuted(const QString &script, const QString &scriptType);

Q_SIGNALS:
    void appStateChanged();
    void pillChanged();
    void taskPlanPanelChanged();
    void modelContainerChanged();

private:
    void loadInstalledAppsIfNeeded();
    void appModeChanged();
    // Cancels the running task and makes a new one for the next run.
    std::shared_ptr<PipelineTask> beginRun();

    QPointer<AppState> m_appState;
    QMetaObject::Connection m_modeConnection;
    AppMode m_mode = AppMode::dictation;
    QPointer<StatusPill> m_pill;
    QPointer<TaskPlanPanel> m_taskPlanPanel;
    QPointer<ModelStore> m_modelContainer;
    QPointer<VocraTTSService> m_speech;
    Services m_services;
    QStringList m_installedApps;
    bool m_hasDiscoveredApps = false;
    QList<FailedAttempt> m_failedAttempts;
    QString m_lastUserIntent;
    QString m_lastExecutedScript;
    QString m_lastScriptType;
    std::shared_ptr<PipelineTask> m_pipelineTask;
    // Counts runs, so that a late idle timer never touches a newer run.
    quint64 m_generation = 0;
};
