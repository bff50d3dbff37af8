#include "Views/Overlays/ScriptApprovalBridge.h"

#include "Core/Logging.h"
#include "Models/AppState.h"
#include "Services/Rodaz/RodazCoordinator.h"


ScriptApprovalBridge::ScriptApprovalBridge(QObject *parent)
    : QObject(parent)
{
    m_armTimer.setSingleShot(true);
    m_armTimer.setInterval(armDelay);
    connect(&m_armTimer, &QTimer::timeout, this, [this] {
        if (!isWaiting() || m_armed)
            return;
        m_armed = true;
        qCInfo(lcRodaz).noquote() << QStringLiteral("[Rodaz] Approval card armed");
        Q_EMIT armedChanged();
    });
}

void ScriptApprovalBridge::cardShown()
{
    if (isWaiting() && !m_armed && !m_armTimer.isActive())
        m_armTimer.start();
}

void ScriptApprovalBridge::disarm()
{
    m_armTimer.stop();
    if (!m_armed)
        return;
    m_armed = false;
    Q_EMIT armedChanged();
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
                                              const QString &explanation, ScriptType type, const QString &warning,
                                              Answer answer) {
        if (!self) {
            answer(false);
            return;
        }
        // The command of the run that asks, never the live transcript: that
        // may belong to another dictation (typed commands, re-runs, retries).
        self->request(userIntent, script, explanation, type, warning, std::move(answer));
    };
}

void ScriptApprovalBridge::request(const QString &command, const QString &, const QString &, ScriptType,
                                   const QString &warning, Answer answer)
{
    if (!answer)
        return;
    // Only one request waits: an older one is refused.
    if (Answer older = std::exchange(m_answer, nullptr))
        older(false);
    disarm();
    // The run was cancelled before its request arrived.
    if (!isPresented()) {
        m_command.clear();
        m_warning.clear();
        Q_EMIT requestChanged();
        answer(false);
        return;
    }
    m_command = command;
    m_answer = std::move(answer);
    m_warning = warning;
    Q_EMIT requestChanged();
    Q_EMIT presentRequested();
}

void ScriptApprovalBridge::answer(bool approved)
{
    Answer pending = std::exchange(m_answer, nullptr);
    if (!pending)
        return;
    disarm();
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
    return isPresented() ? shownScript(m_appState->rodazState().script) : QString();
}

QString ScriptApprovalBridge::shownScript(const QString &script)
{
    // About what the box shows without scrolling far; laying out more would
    // stall the window for a script of megabytes.
    constexpr qsizetype maxLines = 200;
    constexpr qsizetype maxCharacters = 16000;
    qsizetype end = 0;
    qsizetype lines = 0;
    while (end < script.size() && lines < maxLines) {
        const qsizetype next = script.indexOf(u'\n', end);
        end = next < 0 ? script.size() : next + 1;
        ++lines;
        if (end > maxCharacters) {
            end = maxCharacters;
            break;
        }
    }
    if (end >= script.size())
        return script;
    const QStringView rest = QStringView(script).mid(end);
    const qsizetype restLines = rest.count(u'\n') + (rest.endsWith(u'\n') ? 0 : 1);
    QString shown = script.left(end);
    if (!shown.endsWith(u'\n'))
        shown += u'\n';
    if (restLines == 1)
        return shown + tr("… 1 more line (%1 characters) not shown").arg(rest.size());
    return shown + tr("… %1 more lines (%2 characters) not shown").arg(restLines).arg(rest.size());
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
    return isPresented() ? m_warning : QString();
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
