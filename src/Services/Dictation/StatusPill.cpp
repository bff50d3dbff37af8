#include "Services/Dictation/StatusPill.h"

using PillState = StatusPill::PillState;
using Kind = PillState::Kind;

PillState PillState::rodazExecuting(int attempt, int total)
{
    PillState s = withKind(Kind::rodazExecuting);
    s.attempt = attempt;
    s.total = total;
    return s;
}

PillState PillState::rodazSuccess(const QString &output)
{
    PillState s = withKind(Kind::rodazSuccess);
    s.output = output;
    return s;
}

PillState PillState::rodazFailed(const QString &error, const QString &cause)
{
    PillState s = withKind(Kind::rodazFailed);
    s.error = error;
    s.cause = cause;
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

PillState PillState::failed(const QString &heading, const QString &text)
{
    PillState s = withKind(Kind::failed);
    s.heading = heading;
    s.text = text;
    return s;
}

bool operator==(const PillState &a, const PillState &b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case Kind::rodazExecuting: return a.attempt == b.attempt && a.total == b.total;
    case Kind::rodazSuccess: return a.output == b.output;
    case Kind::rodazFailed: return a.error == b.error && a.cause == b.cause;
    case Kind::modeSwitched: return a.mode == b.mode && a.icon == b.icon;
    case Kind::done: return a.text == b.text;
    case Kind::failed: return a.heading == b.heading && a.text == b.text;
    case Kind::processing: return a.text == b.text;
    default: return true;
    }
}
