#include "Views/Overlays/FloatingPillController.h"

using PillState = FloatingPillController::PillState;

PillState PillState::rodazExecuting(int attempt)
{
    PillState s = withKind(Kind::rodazExecuting);
    s.attempt = attempt;
    return s;
}

PillState PillState::rodazSuccess(const QString &output)
{
    PillState s = withKind(Kind::rodazSuccess);
    s.output = output;
    return s;
}

PillState PillState::rodazFailed(const QString &error)
{
    PillState s = withKind(Kind::rodazFailed);
    s.error = error;
    return s;
}

PillState PillState::modeSwitched(const QString &mode, const QString &icon)
{
    PillState s = withKind(Kind::modeSwitched);
    s.mode = mode;
    s.icon = icon;
    return s;
}

PillState PillState::done(const QString &text)
{
    PillState s = withKind(Kind::done);
    s.text = text;
    return s;
}

bool operator==(const PillState &a, const PillState &b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case PillState::Kind::rodazExecuting: return a.attempt == b.attempt;
    case PillState::Kind::rodazSuccess: return a.output == b.output;
    case PillState::Kind::rodazFailed: return a.error == b.error;
    case PillState::Kind::modeSwitched: return a.mode == b.mode && a.icon == b.icon;
    case PillState::Kind::done: return a.text == b.text;
    default: return true;
    }
}

FloatingPillController::FloatingPillController(QObject *parent)
    : QObject(parent)
{
}

void FloatingPillController::setState(const PillState &state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

void FloatingPillController::show(const PillState &state)
{
    setState(state);
    if (state.kind == PillState::Kind::idle) {
        hide();
        return;
    }
    ensureWindow();
    positionAtBottom();
}

void FloatingPillController::hide()
{
    setState(PillState::idle());
}

void FloatingPillController::showDone(const QString &text)
{
    show(PillState::done(text));
}

void FloatingPillController::showModeSwitched(AppMode mode)
{
    show(PillState::modeSwitched(description(mode), icon(mode)));
}

void FloatingPillController::showRodazSuccess(const QString &output)
{
    show(PillState::rodazSuccess(output));
}

void FloatingPillController::showRodazFailed(const QString &error)
{
    show(PillState::rodazFailed(error));
}

void FloatingPillController::prewarm()
{
    ensureWindow();
    positionAtBottom();
}

// The pill window comes with the overlays; until then there is nothing to
// create or place.
void FloatingPillController::ensureWindow() {}

void FloatingPillController::positionAtBottom() {}

void FloatingPillController::stop()
{
    if (onStop)
        onStop();
}

QString FloatingPillController::stateKindName() const
{
    switch (m_state.kind) {
    case PillState::Kind::idle: return QStringLiteral("idle");
    case PillState::Kind::recording: return QStringLiteral("recording");
    case PillState::Kind::processing: return QStringLiteral("processing");
    case PillState::Kind::rodazListening: return QStringLiteral("rodazListening");
    case PillState::Kind::rodazThinking: return QStringLiteral("rodazThinking");
    case PillState::Kind::rodazExecuting: return QStringLiteral("rodazExecuting");
    case PillState::Kind::rodazSuccess: return QStringLiteral("rodazSuccess");
    case PillState::Kind::rodazFailed: return QStringLiteral("rodazFailed");
    case PillState::Kind::modeSwitched: return QStringLiteral("modeSwitched");
    case PillState::Kind::done: return QStringLiteral("done");
    }
    return {};
}
