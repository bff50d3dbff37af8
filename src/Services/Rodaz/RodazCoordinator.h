#pragma once

#include "Models/Enums.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class AppState;
class FloatingPillController;
class ModelStore;
class RodazTaskPlanController;

// Runs Rodaz commands: the recording coordinator and the record screen hand
// it the command text, Escape and the pill's stop button cancel it. Created
// once at start-up with every field empty; the start-up wiring sets the
// shared state (held weakly), the pill, the task-plan controller and the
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
        void cancel();
        // Runs at once when the task is already cancelled.
        void onCancel(std::function<void()> handler);

    private:
        bool m_cancelled = false;
        QList<std::function<void()>> m_handlers;
    };

    struct FailedAttempt {
        QString script;
        QString error;
        QString scriptType; // the ScriptType raw value
    };

    // The approval gate the main window installs: shows the script and
    // answers true (run it) or false (refuse) through `answer`.
    using PermissionRequest = std::function<void(const QString &script, const QString &explanation, ScriptType type,
                                                 std::function<void(bool approved)> answer)>;

    explicit RodazCoordinator(QObject *parent = nullptr);
    ~RodazCoordinator() override;

    AppState *appState() const;
    void setAppState(AppState *state);
    FloatingPillController *pillController() const;
    void setPillController(FloatingPillController *pill);
    RodazTaskPlanController *taskPlanController() const;
    void setTaskPlanController(RodazTaskPlanController *controller);
    ModelStore *modelContainer() const;
    void setModelContainer(ModelStore *store);

    PermissionRequest onPermissionRequest;

    // Takes a spoken or typed command; returns at once, the run goes on in
    // the pipeline task.
    void handleTranscript(const QString &text);
    // Stops the current run, if any, and resets what the user sees.
    void cancelPipeline();

    QStringList installedApps() const { return m_installedApps; }
    bool hasDiscoveredApps() const { return m_hasDiscoveredApps; }
    QList<FailedAttempt> failedAttempts() const { return m_failedAttempts; }
    QString lastUserIntent() const { return m_lastUserIntent; }
    QString lastExecutedScript() const { return m_lastExecutedScript; }
    QString lastScriptType() const { return m_lastScriptType; }
    std::shared_ptr<PipelineTask> pipelineTask() const { return m_pipelineTask; }

Q_SIGNALS:
    void appStateChanged();
    void pillControllerChanged();
    void taskPlanControllerChanged();
    void modelContainerChanged();

private:
    void loadInstalledAppsIfNeeded();
    void runPipeline(const QString &userIntent, const std::shared_ptr<PipelineTask> &task);

    QPointer<AppState> m_appState;
    QPointer<FloatingPillController> m_pillController;
    QPointer<RodazTaskPlanController> m_taskPlanController;
    QPointer<ModelStore> m_modelContainer;
    QStringList m_installedApps;
    bool m_hasDiscoveredApps = false;
    QList<FailedAttempt> m_failedAttempts;
    QString m_lastUserIntent;
    QString m_lastExecutedScript;
    QString m_lastScriptType;
    std::shared_ptr<PipelineTask> m_pipelineTask;
};
