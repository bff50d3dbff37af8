/*
 * Builds the pill states that carry a payload and compares two states. Each factory names only its
 * kind and that kind's fields, leaving the others at their defaults. Equality reads those same
 * fields, so a field added to a kind's payload belongs in both places.
 */
#include "Services/Dictation/StatusPill.h"

using PillState = StatusPill::PillState;
using Kind = PillState::Kind;

PillState PillState::rodazExecuting(int attempt, int total)
{
    return {.kind = Kind::rodazExecuting, .attempt = attempt, .total = total};
}

PillState PillState::rodazSuccess(const QString &output)
{
    return {.kind = Kind::rodazSuccess, .output = output};
}

PillState PillState::rodazFailed(const QString &error, const QString &cause)
{
    return {.kind = Kind::rodazFailed, .error = error, .cause = cause};
}

PillState PillState::modeSwitched(const QString &mode, const QString &icon)
{
    return {.kind = Kind::modeSwitched, .mode = mode, .icon = icon};
}

PillState PillState::done(const QString &text)
{
    return {.kind = Kind::done, .text = text};
}

PillState PillState::failed(const QString &heading, const QString &text)
{
    // Designated initialisers must follow the declaration order, and text is declared before
    // heading.
    return {.kind = Kind::failed, .text = text, .heading = heading};
}

bool operator==(const PillState &a, const PillState &b)
{
    // Once the kinds match, a's kind alone can pick the payload to compare.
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
    // Kinds without a payload are equal by kind alone; a new kind with one needs its own case
    // above.
    default: return true;
    }
}
