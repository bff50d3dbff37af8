/*
 * Keeps the callback of one pending permission request and releases it when the user answers, a
 * newer request arrives, the state stops awaiting permission or the bridge is destroyed. The
 * command and the warning come from the request; the script, explanation and type are read from
 * AppState. Approval needs m_armed, which is set by a timer that starts only with an answer
 * stored, the card reported as shown and the rows ready. setAppState has to come before the first
 * request, because without a state each request is refused.
 */
#include "Views/Overlays/ScriptApprovalBridge.h"

#include "Core/Logging.h"
#include "Core/VisibleText.h"
#include "Models/AppState.h"
#include "Services/Rodaz/RodazCoordinator.h"


ScriptApprovalBridge::ScriptApprovalBridge(QObject *parent)
    : QObject(parent)
    , m_lines(new ScriptLineModel(this))
{
    // The rows may become ready before or after the card is shown; both events call startArming,
    // and the later one starts the timer.
    connect(m_lines, &ScriptLineModel::readyChanged, this, &ScriptApprovalBridge::startArming);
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
    // A report with no request waiting is dropped, so it cannot count towards the next one.
    if (!isWaiting())
        return;
    m_cardShown = true;
    startArming();
}

void ScriptApprovalBridge::startArming()
{
    // The delay runs once the card is up and its rows show the whole script.
    if (m_cardShown && m_lines->isReady() && isWaiting() && !m_armed && !m_armTimer.isActive())
        m_armTimer.start();
}

void ScriptApprovalBridge::disarm()
{
    // Clearing this as well means the view has to report the card again before the delay can
    // restart.
    m_cardShown = false;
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
    // The former state must stop reporting, or its changes could refuse a request that belongs to
    // the new one.
    disconnect(m_stateConnection);
    m_appState = state;
    if (state)
        m_stateConnection =
            connect(state, &AppState::rodazStateChanged, this, &ScriptApprovalBridge::rodazStateChanged);
    showScript();
    Q_EMIT requestChanged();
}

void ScriptApprovalBridge::install(RodazCoordinator *coordinator)
{
    if (!coordinator)
        return;
    // The coordinator may outlive the bridge; the weak pointer lets the callback refuse the run
    // instead of leaving it waiting.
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

// The script, explanation and type arguments are left unnamed because the card reads them from
// AppState. The caller therefore has to move the state to awaiting permission before it asks.
void ScriptApprovalBridge::request(const QString &command, const QString &, const QString &, ScriptType,
                                   const QString &warning, Answer answer)
{
    // Checked before the older request is touched, so a call without a callback leaves that one
    // waiting.
    if (!answer)
        return;
    // Only one request waits: an older one is refused.
    if (Answer older = std::exchange(m_answer, nullptr))
        older(false);
    // Needed even when the new request has the same script: showScript would then change nothing,
    // and the older card's arming would carry over.
    disarm();
    // The run was cancelled before its request arrived.
    if (!isPresented()) {
        m_command.clear();
        m_warning.clear();
        showScript();
        Q_EMIT requestChanged();
        // This calls the parameter, not the method of the same name; the request was never stored.
        answer(false);
        return;
    }
    m_command = command;
    // Stored before the signals go out, so a view that reacts with cardShown at once already finds
    // a request waiting.
    m_answer = std::move(answer);
    m_warning = warning;
    showScript();
    Q_EMIT requestChanged();
    Q_EMIT presentRequested();
}

void ScriptApprovalBridge::answer(bool approved)
{
    // Emptying the member first makes a nested call, for example from a slot of the signals below,
    // find nothing to answer.
    Answer pending = std::exchange(m_answer, nullptr);
    if (!pending)
        return;
    disarm();
    Q_EMIT requestChanged();
    // Resumed last, because the callback may change the state or bring a new request, and the
    // bridge has to be settled by then.
    pending(approved);
}

void ScriptApprovalBridge::rodazStateChanged()
{
    // Leaving the awaiting state refuses the run; after that script() is empty, so showScript
    // clears the rows too.
    if (!isPresented())
        answer(false);
    showScript();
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

void ScriptApprovalBridge::showScript()
{
    // All of it: what the card shows is what "Execute" runs.
    const QString shown = script();
    // Copies of a QString share their buffer, so equal pointers settle the question without
    // comparing a long text. An unchanged script keeps its rows and its arming.
    if (shown.constData() == m_lines->script().constData() || shown == m_lines->script())
        return;
    // Another script is read afresh before "Execute" counts.
    disarm();
    m_lines->setScript(shown);
}

QString ScriptApprovalBridge::userCommand() const
{
    return VisibleText::of(m_command);
}

QString ScriptApprovalBridge::explanation() const
{
    return isPresented() ? VisibleText::of(m_appState->rodazState().explanation) : QString();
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
    // Having no default case lets the compiler point out a type added later; the empty result
    // covers values outside the enum.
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
