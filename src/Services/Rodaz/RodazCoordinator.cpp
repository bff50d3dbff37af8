#include "Services/Rodaz/RodazCoordinator.h"

#include "Core/Logging.h"
#include "Models/AppState.h"
#include "Models/ModelStore.h"
#include "Services/AI/ScriptExecutionService.h"
#include "Views/Overlays/FloatingPillController.h"
#include "Views/Overlays/RodazTaskPlanController.h"

#include <QSettings>
#include <QTimer>

#include <utility>

void RodazCoordinator::PipelineTask::cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    const auto handlers = std::exchange(m_handlers, {});
    for (const auto &handler : handlers)
        handler();
}

void RodazCoordinator::PipelineTask::onCancel(std::function<void()> handler)
{
    if (m_cancelled)
        handler();
    else
        m_handlers.append(std::move(handler));
}

RodazCoordinator::RodazCoordinator(QObject *parent)
    : QObject(parent)
{
}

// A running pipeline is not cancelled here; it finds its objects gone.
RodazCoordinator::~RodazCoordinator() = default;

void RodazCoordinator::setAppState(AppState *state)
{
    if (m_appState == state)
        return;
    m_appState = state;
    Q_EMIT appStateChanged();
}

void RodazCoordinator::setPillController(FloatingPillController *pill)
{
    m_pillController = pill;
    Q_EMIT pillControllerChanged();
}

void RodazCoordinator::setTaskPlanController(RodazTaskPlanController *controller)
{
    m_taskPlanController = controller;
    Q_EMIT taskPlanControllerChanged();
}

void RodazCoordinator::setModelContainer(ModelStore *store)
{
    if (m_modelContainer == store)
        return;
    m_modelContainer = store;
    Q_EMIT modelContainerChanged();
}

void RodazCoordinator::handleTranscript(const QString &text)
{
    qCInfo(lcRodaz).noquote() << QStringLiteral("[Rodaz] handleTranscript called: '%1'").arg(text);
    if (!m_appState) {
        qCInfo(lcRodaz).noquote() << QStringLiteral("[Rodaz] ERROR: appState is nil!");
        return;
    }
    const QString command = text.trimmed();
    if (command.isEmpty()) {
        qCInfo(lcRodaz).noquote() << QStringLiteral("[Rodaz] Empty transcript, ignoring");
        m_appState->setRodazState(RodazExecutionState::idle());
        return;
    }

    loadInstalledAppsIfNeeded();
    m_failedAttempts.clear();
    m_lastUserIntent = command;
    m_appState->setRodazState(RodazExecutionState::generatingScript());

    if (m_pipelineTask)
        m_pipelineTask->cancel();
    m_pipelineTask = std::make_shared<PipelineTask>();
    runPipeline(command, m_pipelineTask);
}

void RodazCoordinator::cancelPipeline()
{
    qCInfo(lcRodaz).noquote() << QStringLiteral("[Rodaz] Pipeline cancelled by user");
    if (const auto task = std::exchange(m_pipelineTask, nullptr))
        task->cancel();
    m_failedAttempts.clear();
    if (m_appState)
        m_appState->setRodazState(RodazExecutionState::idle());
    if (m_pillController)
        m_pillController->hide();
    if (m_taskPlanController)
        m_taskPlanController->hide();
}

void RodazCoordinator::loadInstalledAppsIfNeeded()
{
    if (m_hasDiscoveredApps)
        return;
    // The list system setup keeps in the settings, else a scan; kept even
    // when it comes out empty.
    QStringList apps = AppState::openUserSettings()->value(QStringLiteral("cachedInstalledApps")).toStringList();
    if (apps.isEmpty())
        apps = ScriptExecutionService::discoverInstalledApps();
    m_installedApps = apps;
    m_hasDiscoveredApps = true;
}

// The pipeline's stages (script, approval, run, verification, escalation)
// start here; `task` tells them when they have been cancelled. Until they are
// in place a command fails where the user sees it, on the next turn, and the
// state goes back to idle: a busy state nobody ends would keep Escape taken
// system-wide.
void RodazCoordinator::runPipeline(const QString &, const std::shared_ptr<PipelineTask> &task)
{
    QTimer::singleShot(0, this, [this, task] {
        if (task->isCancelled() || m_pipelineTask != task)
            return;
        qCInfo(lcRodaz).noquote() << QStringLiteral("[Rodaz] Rodaz commands are not available yet");
        m_pipelineTask.reset();
        if (m_appState)
            m_appState->setRodazState(RodazExecutionState::idle());
        if (m_pillController)
            m_pillController->showDone(QStringLiteral("Rodaz commands are not available yet."));
    });
}

AppState *RodazCoordinator::appState() const
{
    return m_appState;
}

FloatingPillController *RodazCoordinator::pillController() const
{
    return m_pillController;
}

RodazTaskPlanController *RodazCoordinator::taskPlanController() const
{
    return m_taskPlanController;
}

ModelStore *RodazCoordinator::modelContainer() const
{
    return m_modelContainer;
}
