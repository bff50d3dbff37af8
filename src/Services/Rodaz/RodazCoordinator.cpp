/*
 * Starts, cancels and records the runs that carry out a spoken command or retry one the user
 * reported as not working. handleTranscript and handleFalseSuccess set the per-command fields and
 * the generating state, then call beginRun, which cancels the task before it; a RodazPipelineRun
 * or RodazRetryRun is handed this object and the new task. Cancellation goes through that shared
 * PipelineTask, and a generation counter lets delayed hide timers notice that a newer run has
 * begun. Outcomes are noted in RodazMemory, RodazTaskHistory and the model store.
 */
#include "Services/Rodaz/RodazCoordinator.h"

#include "Core/Logging.h"
#include "Models/AppState.h"
#include "Models/ModelStore.h"
#include "Platform/UserWindow.h"
#include "Services/AI/OSControlService.h"
#include "Services/AI/VocraTTSService.h"
#include "Services/Rodaz/ActionPlanExecutor.h"
#include "Services/Rodaz/RodazMemory.h"
#include "Services/Rodaz/RodazPipelineRun.h"
#include "Services/Rodaz/RodazRetryRun.h"
#include "Services/Rodaz/RodazTaskHistory.h"
#include "Services/Dictation/StatusPill.h"
#include "Services/Rodaz/TaskPlanPanel.h"

#include <QFutureWatcher>
#include <QSettings>
#include <QTimer>

#include <utility>

namespace {

void log(const QString &line) { qCInfo(lcRodaz).noquote() << line; }

// Runs the plan on the desktop; when context goes first the run is stopped
// and nothing is reported.
void runPlan(const RodazActionPlan &plan, quint64 userWindow, QObject *context,
             std::function<void(const RodazCoordinator::PlanOutcome &)> done)
{
    QFuture<ActionPlanOutcome> future = ActionPlanExecutor::execute(plan, ActionPlanDesktop::system(), userWindow);
    auto *watcher = new QFutureWatcher<ActionPlanOutcome>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, done] {
        watcher->deleteLater();
        // result() needs at least one result, so a run that was cancelled or ended without one is
        // dropped and done is not called.
        if (watcher->isCanceled() || watcher->future().resultCount() == 0)
            return;
        const ActionPlanOutcome outcome = watcher->result();
        done(RodazCoordinator::PlanOutcome{
            outcome.report, outcome.error ? std::optional(outcome.error->description()) : std::nullopt, outcome.refusal});
    });
    // The watcher is a child of context, so destroying context destroys it and cancels the plan
    // here. After a normal finish, deleteLater leads to the same signal, by when the outcome has
    // been read.
    QObject::connect(watcher, &QObject::destroyed, [future]() mutable { future.cancel(); });
    watcher->setFuture(future);
}

} // namespace

void RodazCoordinator::PipelineTask::cancel()
{
    if (m_cancelled)
        return;
    // Set before the handlers run: a handler that calls cancel again returns at once, and one
    // added meanwhile by onCancel runs directly instead of landing in a list already taken.
    m_cancelled = true;
    const auto handlers = std::exchange(m_handlers, {});
    for (const auto &handler : handlers)
        handler();
}

void RodazCoordinator::PipelineTask::finish()
{
    // The handlers are dropped with whatever they captured, so a cancel that comes after the end
    // has nothing left to run.
    m_finished = true;
    m_handlers.clear();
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
    setServices({});
}

// A running pipeline is not cancelled here; its run objects go with the
// coordinator.
RodazCoordinator::~RodazCoordinator() = default;

// A member left unset goes back to its default, not to the value set earlier, so passing {}
// restores the defaults; the constructor relies on this.
void RodazCoordinator::setServices(const Services &services)
{
    const auto keep = [](auto &slot, const auto &given, auto fallback) {
        if (given)
            slot = given;
        else
            slot = fallback;
    };
    keep(m_services.scriptClient, services.scriptClient, LLMServiceFactory::service);
    keep(m_services.fixedScript, services.fixedScript, RodazAutoFixService::generateFixedScript);
    keep(m_services.actionPlan, services.actionPlan, RodazAutoFixService::generateActionPlan);
    keep(m_services.verify, services.verify, RodazAutoFixService::verifyOutcome);
    keep(m_services.executeScript, services.executeScript,
         [](const QString &script, ScriptType type) { return ScriptExecutionService::execute(script, type); });
    keep(m_services.executePlan, services.executePlan, runPlan);
    keep(m_services.osContext, services.osContext, OSControlService::currentOSContext);
    keep(m_services.userWindow, services.userWindow, UserWindow::current);
    keep(m_services.playCue, services.playCue, [](SoundService::Cue cue) {
        if (SoundService *sound = SoundService::shared())
            sound->play(cue);
    });
    QPointer<RodazCoordinator> self(this);
    keep(m_services.speak, services.speak, [self](const QString &phrase) {
        if (self && self->m_speech)
            self->m_speech->speak(phrase);
    });
    keep(m_services.schedule, services.schedule,
         [](std::chrono::milliseconds delay, QObject *context, std::function<void()> work) {
             QTimer::singleShot(delay, context, std::move(work));
         });
}

void RodazCoordinator::setAppState(AppState *state)
{
    if (m_appState == state)
        return;
    // The old state must stop driving the mode, and the current mode is noted on attach so the
    // first change is compared with the right one.
    disconnect(m_modeConnection);
    m_appState = state;
    if (state) {
        m_mode = state->appMode();
        m_modeConnection = connect(state, &AppState::appModeChanged, this, &RodazCoordinator::appModeChanged);
    }
    Q_EMIT appStateChanged();
}

void RodazCoordinator::setPill(StatusPill *pill)
{
    m_pill = pill;
    Q_EMIT pillChanged();
}

void RodazCoordinator::setTaskPlanPanel(TaskPlanPanel *panel)
{
    m_taskPlanPanel = panel;
    Q_EMIT taskPlanPanelChanged();
}

void RodazCoordinator::setModelContainer(ModelStore *store)
{
    if (m_modelContainer == store)
        return;
    m_modelContainer = store;
    Q_EMIT modelContainerChanged();
}

void RodazCoordinator::setSpeech(VocraTTSService *speech) { m_speech = speech; }

void RodazCoordinator::handleTranscript(const QString &text)
{
    log(QStringLiteral("[Rodaz] handleTranscript called: '%1'").arg(text));
    if (!m_appState) {
        log(QStringLiteral("[Rodaz] ERROR: appState is nil!"));
        return;
    }
    const QString command = text.trimmed();
    if (command.isEmpty()) {
        log(QStringLiteral("[Rodaz] Empty transcript, ignoring"));
        m_appState->setRodazState(RodazExecutionState::idle());
        return;
    }

    loadInstalledAppsIfNeeded();
    m_failedAttempts.clear();
    m_lastUserIntent = command;
    m_appState->setRodazState(RodazExecutionState::generatingScript());

    const auto task = beginRun();
    auto *run = new RodazPipelineRun(this, task, command);
    run->start();
}

void RodazCoordinator::cancelPipeline()
{
    log(QStringLiteral("[Rodaz] Pipeline cancelled by user"));
    // The member is emptied before the handlers run, so a handler that looks at isRunning gets
    // false and one that calls back here does not cancel the task twice.
    if (const auto task = std::exchange(m_pipelineTask, nullptr))
        task->cancel();
    m_failedAttempts.clear();
    ++m_generation;
    if (m_appState)
        m_appState->setRodazState(RodazExecutionState::idle());
    if (m_pill)
        m_pill->hide();
    if (m_taskPlanPanel)
        m_taskPlanPanel->hide();
}

// An explicit cancel function takes precedence over the coordinator, and neither is used when the
// state is already idle. The final set covers the case where both are missing or the function
// leaves the state alone.
void RodazCoordinator::cancelShownRun(AppState &state, RodazCoordinator *coordinator,
                                      const std::function<void()> &cancel)
{
    if (state.rodazState().kind != RodazExecutionState::Kind::idle) {
        if (cancel)
            cancel();
        else if (coordinator)
            coordinator->cancelPipeline();
    }
    state.setRodazState(RodazExecutionState::idle());
}

// The task pointer stays set after a run has ended, so its flags have to be asked as well.
bool RodazCoordinator::isRunning() const
{
    return m_pipelineTask && !m_pipelineTask->isCancelled() && !m_pipelineTask->isFinished();
}

void RodazCoordinator::forgetHistory()
{
    RodazMemory::forget();
    RodazTaskHistory::forget();
    if (!isRunning()) {
        m_failedAttempts.clear();
        m_lastUserIntent.clear();
        m_lastExecutedScript.clear();
        m_lastScriptType.clear();
    }
    log(QStringLiteral("[Rodaz] Memory and task history cleared"));
}

void RodazCoordinator::appModeChanged()
{
    // Stores the new mode and returns the previous one in a single step. Without an app state the
    // mode stays as it was, so left and m_mode are equal and nothing is cancelled.
    const AppMode left = std::exchange(m_mode, m_appState ? m_appState->appMode() : m_mode);
    // Whoever changes the mode (the picker, its shortcut, the window's mode
    // pill, the tray menu), leaving Rodaz stops the run it started.
    if (left == AppMode::rodaz && m_mode != AppMode::rodaz && isRunning())
        cancelPipeline();
}

// Treats the user's report as one more failed attempt and starts a retry with it. Without an
// explicit command, the report is taken to be about the last one executed.
void RodazCoordinator::handleFalseSuccess(const std::optional<QByteArray> &screenshot, const QString &osContext,
                                          const QString &reportedOutput, const std::optional<ReportedCommand> &reported)
{
    Q_UNUSED(screenshot); // the auto-fix stages take their own
    if (!m_appState)
        return;
    const ReportedCommand command =
        reported.value_or(ReportedCommand{m_lastUserIntent, m_lastExecutedScript, m_lastScriptType});
    if (command.userIntent.isEmpty()) {
        m_appState->setRodazState(RodazExecutionState::idle());
        return;
    }
    // The failures collected so far belong to the last command; a report of
    // another command starts its own list.
    if (command.userIntent != m_lastUserIntent)
        m_failedAttempts.clear();
    m_lastUserIntent = command.userIntent;
    loadInstalledAppsIfNeeded();

    RodazMemory::markLatestFailed(command.userIntent, QStringLiteral("User said it didn't actually work"));
    // Recorded before the retry starts, because the auto-fix prompt draws its recent failures from
    // this same history.
    RodazTaskHistory::record(RodazTaskAttempt{
        QDateTime::currentDateTimeUtc(), command.userIntent, command.scriptType, command.script,
        QStringLiteral("User reported: task appeared successful but did not actually work. Output was: ")
            + reportedOutput,
        false, QStringLiteral("false-positive"), osContext});
    const RodazLog report = RodazLog::make(
        command.userIntent, command.scriptType, command.script, false,
        QStringLiteral("User reported false success \u2014 task didn't actually work"), std::nullopt,
        QStringLiteral("Script executed without error but did not achieve desired result. Output: ") + reportedOutput,
        QStringLiteral("user-report"), true);
    QTimer::singleShot(0, this, [this, report] { saveRodazLog(report); });
    // The list was cleared above only for a different command, so for the same one earlier
    // failures stay: one failure plus this report makes two attempts.
    m_failedAttempts.append(FailedAttempt{
        command.script,
        QStringLiteral("FALSE SUCCESS: Script ran without error but did not achieve the desired result. User reported "
                       "it as not working. Output: ")
            + reportedOutput,
        command.scriptType});
    log(QStringLiteral("[Rodaz] User reported false success for intent: %1").arg(command.userIntent));
    m_appState->setRodazState(RodazExecutionState::generatingScript());

    const auto task = beginRun();
    auto *run = new RodazRetryRun(this, task, command.userIntent);
    run->start();
}

// Keeps at most one live task: the previous one is cancelled before it is replaced. The caller
// must pass the returned task to its run, since cancelPipeline acts on this one.
std::shared_ptr<RodazCoordinator::PipelineTask> RodazCoordinator::beginRun()
{
    if (m_pipelineTask)
        m_pipelineTask->cancel();
    m_pipelineTask = std::make_shared<PipelineTask>();
    ++m_generation;
    return m_pipelineTask;
}

void RodazCoordinator::loadInstalledAppsIfNeeded()
{
    // The flag decides, not the list, so the lookup happens once per coordinator and apps
    // installed later are not picked up here.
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

void RodazCoordinator::updateTaskPlanStatus(const QString &message, RodazTaskStepStatus type)
{
    if (!m_taskPlanPanel)
        return;
    m_taskPlanPanel->taskPlan()->setStatusMessage(message);
    m_taskPlanPanel->taskPlan()->setStatusType(type);
}

void RodazCoordinator::autoHideSuccess()
{
    // The generation is copied now and compared when the timer fires: copied at 3, a new run makes
    // it 4 and the old timer does nothing. The kind is checked too, as the state can change within
    // one generation.
    const quint64 generation = m_generation;
    m_services.schedule(std::chrono::milliseconds(4000), this, [this, generation] {
        if (generation == m_generation && m_appState && m_appState->rodazState().kind == RodazExecutionState::Kind::success)
            m_appState->setRodazState(RodazExecutionState::idle());
    });
}

void RodazCoordinator::autoHideFailure()
{
    // Call this after the failed state is set: the error text is read from that state, and in any
    // other state nothing is remembered.
    if (m_appState && m_appState->rodazState().kind == RodazExecutionState::Kind::failed && !m_lastUserIntent.isEmpty())
        RodazMemory::remember(m_lastUserIntent, QString(), QString(), m_appState->rodazState().error, false);
    const quint64 generation = m_generation;
    m_services.schedule(std::chrono::milliseconds(6000), this, [this, generation] {
        if (generation == m_generation && m_appState && m_appState->rodazState().kind == RodazExecutionState::Kind::failed)
            m_appState->setRodazState(RodazExecutionState::idle());
    });
}

void RodazCoordinator::recordSuccess(const QString &userIntent, const QString &script, const QString &scriptType,
                                     const QString &model, const QString &output, const std::optional<QString> &note)
{
    Q_UNUSED(output);
    // The capture copies the strings, which is needed because the parameters are references that
    // may be gone when the timer fires.
    QTimer::singleShot(0, this, [=, this] {
        saveRodazLog(RodazLog::make(userIntent, scriptType, script, true, std::nullopt, std::nullopt, note, model, false));
    });
}

void RodazCoordinator::recordFailure(const QString &userIntent, const QString &script, const QString &scriptType,
                                     const QString &error, const QString &model)
{
    QTimer::singleShot(0, this, [=, this] {
        saveRodazLog(RodazLog::make(userIntent, scriptType, script, false, error, std::nullopt, std::nullopt, model, false));
    });
}

void RodazCoordinator::saveRodazLog(const RodazLog &log)
{
    // Without a store the log is dropped and the run goes on unaffected.
    if (m_modelContainer)
        m_modelContainer->insert(log);
}

void RodazCoordinator::setLastExecuted(const QString &script, const QString &scriptType)
{
    // This pair is what handleFalseSuccess falls back on, together with the last intent, when a
    // report names no command; both values must come from the same script.
    m_lastExecutedScript = script;
    m_lastScriptType = scriptType;
}

AppState *RodazCoordinator::appState() const { return m_appState; }

StatusPill *RodazCoordinator::pill() const { return m_pill; }

TaskPlanPanel *RodazCoordinator::taskPlanPanel() const { return m_taskPlanPanel; }

ModelStore *RodazCoordinator::modelContainer() const { return m_modelContainer; }
