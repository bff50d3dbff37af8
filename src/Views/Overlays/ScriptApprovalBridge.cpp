#include "Views/Overlays/ScriptApprovalBridge.h"

#include "Models/AppState.h"
#include "Services/AI/ScriptExecutionService.h"
#include "Services/Rodaz/RodazCoordinator.h"

ScriptApprovalBridge::ScriptApprovalBridge(QObject *parent)
    : QObject(parent)
{
}

ScriptApprovalBridge::~ScriptApprovalBridge()
{
    // A run never stays suspended on a card that is gone.
    if (Answer pending = std::exchange(m_answer, nullptr))
        pending(false);
}

void ScriptApprovalBridge::setAppState(AppState *state)
{
    if (m_appState == state)
        return;
    disconnect(m_stateConnection);
    m_appState = state;
    if (state)
        m_stateConnection =
            connect(state, &AppState::rodazStateChanged, this, &ScriptApprovalBridge::rodazStateChanged);
    Q_EMIT requestChanged();
}

void ScriptApprovalBridge::install(RodazCoordinator *coordinator)
{
    if (!coordinator)
        return;
    QPointer<ScriptApprovalBridge> self = this;
    coordinator->onPermissionRequest = [self](const QString &userIntent, const QString &script,
                                              const QString &explanation, ScriptType type, Answer answer) {
        if (!self) {
            answer(false);
            return;
        }
        // The command of the run that asks, never the live transcript: that
        // may belong to another dictation (typed commands, re-runs, retries).
        self->request(userIntent, script, explanation, type, std::move(answer));
    };
}

void ScriptApprovalBridge::request(const QString &command, const QString &, const QString &, ScriptType,
                                   Answer answer)
{
    if (!answer)
        return;
    // Only one request waits: an older one is refused.
    if (Answer older = std::exchange(m_answer, nullptr))
        older(false);
    // The run was cancelled before its request arrived.
    if (!isPresented()) {
        m_command.clear();
        Q_EMIT requestChanged();
        answer(false);
        return;
    }
    m_command = command;
    m_answer = std::move(answer);
    Q_EMIT requestChanged();
    Q_EMIT presentRequested();
}

void ScriptApprovalBridge::answer(bool approved)
{
    Answer pending = std::exchange(m_answer, nullptr);
    if (!pending)
        return;
    Q_EMIT requestChanged();
    pending(approved);
}

void ScriptApprovalBridge::rodazStateChanged()
{
    if (!isPresented())
        answer(false);
    Q_EMIT requestChanged();
}

bool ScriptApprovalBridge::isPresented() const
{
    return m_appState && m_appState->rodazState().kind == RodazExecutionState::Kind::awaitingPermission;
}

QString ScriptApprovalBridge::script() const
{
    return isPresented() ? m_appState->rodazState().script : QString();
}

QString ScriptApprovalBridge::explanation() const
{
    return isPresented() ? m_appState->rodazState().explanation : QString();
}

QString ScriptApprovalBridge::scriptTypeIcon() const
{
    return isPresented() ? typeIcon(m_appState->rodazState().type) : QString();
}

QString ScriptApprovalBridge::scriptTypeLabel() const
{
    return isPresented() ? typeLabel(m_appState->rodazState().type) : QString();
}

QString ScriptApprovalBridge::safetyWarning() const
{
    if (!isPresented())
        return {};
    return ScriptExecutionService::safetyCheck(m_appState->rodazState().script).value_or(QString());
}

QString ScriptApprovalBridge::typeIcon(ScriptType type)
{
    switch (type) {
    case ScriptType::appleScript: return QStringLiteral("applescript");
    case ScriptType::shellScript: return QStringLiteral("terminal");
    case ScriptType::combined: return QStringLiteral("gearshape.2");
    }
    return {};
}

QString ScriptApprovalBridge::typeLabel(ScriptType type)
{
    switch (type) {
    case ScriptType::appleScript: return QStringLiteral("APPLESCRIPT");
    case ScriptType::shellScript: return QStringLiteral("SHELL");
    case ScriptType::combined: return QStringLiteral("COMBINED");
    }
    return {};
}
