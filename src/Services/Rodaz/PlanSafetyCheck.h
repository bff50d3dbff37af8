#pragma once

#include "Services/AI/ScriptSafetyCheck.h"
#include "Services/Rodaz/RodazActionPlan.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The safety check of a multi-step plan: what its scripts run and what its
// keys type. Typed text is read as the line the keys make in a terminal:
// BackSpace (and Ctrl+H) takes back a character, Return and Enter (and
// Ctrl+J, Ctrl+M) end the line, which is then a command; a line break in
// typed text ends a line as well. Keys that edit the line in ways that
// depend on what is on the screen (Ctrl+U, Ctrl+W, Ctrl+K, Ctrl+Y, Delete,
// the arrows, Home, End, Tab completion, Alt shortcuts, a paste, ...)
// make the line unknown, and the plan is asked about.
namespace PlanSafetyCheck {

// The lines the typed text and keys of `actions` make, in order.
struct TypedLines
{
    // Lines ended with Return, as the shell receives them.
    QStringList entered;
    // What is typed after the last Return (not run, still on the line).
    QString pending;
    // The first key (or character) after which a line is unknown, as the
    // user knows it ("Ctrl+U", "Tab"); empty when every line is known.
    QString unknownAfter;
};
TypedLines typedLines(const QList<RodazAction> &actions);

// The warning for the plan, or nothing: a refusal when a script, a typed
// line, or the scripts and lines together in order hold a dangerous
// command; otherwise a question for anything the check cannot know.
// Bounded like the script check (one time limit for the whole plan).
std::optional<ScriptSafetyWarning> check(const RodazActionPlan &plan, const ScriptSafetyCheck::Limits &limits = {});

// The check on a pool thread; cancelling the future stops it soon.
QFuture<std::optional<ScriptSafetyWarning>> checkInBackground(const RodazActionPlan &plan);

} // namespace PlanSafetyCheck
