#pragma once

#include "Services/AI/ScriptExecutionService.h"
#include "Services/Rodaz/ActionPlanDesktop.h"
#include "Services/Rodaz/RodazActionPlan.h"

#include <QFuture>
#include <QString>

#include <memory>
#include <optional>

// What a plan's run came to: the step report, or the error of the script
// that stopped it.
struct ActionPlanOutcome {
    // One line per step that reports ("Step 3: Typed text"), joined with line
    // feeds; empty when the run failed.
    QString report;
    std::optional<ScriptExecutionError> error;
    // Why a step was refused before it acted: keys and typing while one of
    // Orvel's own windows has the keyboard, or while the keyboard is not in
    // the window the plan works in; a click on one of Orvel's windows.
    std::optional<QString> refusal;

    bool succeeded() const { return !error && !refusal; }
    // The report on success, else the error's description or the refusal.
    QString text() const { return error ? error->description() : refusal ? *refusal : report; }
};

// Runs a Rodaz action plan on the desktop, one action after the other:
// scripts through the script runner, keys, typing, pointer moves, clicks and
// drags as synthetic input, pauses, and screenshots. Only static operations.
class ActionPlanExecutor
{
public:
    ActionPlanExecutor() = delete;

    // Why keys and typing are refused while Orvel has the keyboard: they are
    // meant for the user's window, and Orvel's own fields would take them
    // (a typed line break submits a command).
    static QString ownWindowRefusal();
    // Why a click (or either end of a drag) on one of Orvel's own windows is
    // refused: it could change Orvel's own settings.
    static QString ownWindowClickRefusal();
    // Why a plan stops when the keyboard does not come back to the user's
    // window, before the plan or before a step.
    static QString focusNotBackRefusal();
    // Why typing stops when the keyboard moves to another window half-way.
    static QString focusMovedRefusal();

    // How long a step waits for the keyboard to come back to the plan's
    // window at most.
    static constexpr int focusWaitMs = 1500;

    // Key codes outside this range are not pressed (and do not report).
    static constexpr qint64 maxKeyCode = 65535;
    // The fixed length of a drag.
    static constexpr double dragSeconds = 0.3;

    // Starts the run on a thread of its own and returns at once. The future
    // gets the outcome when the run ends. Cancelling the future stops the run
    // at once, between or during steps: a wait or a script ends there (the
    // script's processes are stopped), typing stops
    // after the character being typed, and a key press, click or drag under
    // way is finished first, so that no key or button is left held. A
    // cancelled run reports no outcome. Screenshots taken by the run are
    // deleted when it ends, however it ends.
    //
    // Input never reaches Orvel's own windows. Before every key, every typed
    // character and every click, the executor looks where it would go:
    // keys and typing go to the window that has the keyboard when it is
    // another program's (at first `userWindow`, the user's window when the
    // command started; later whichever window the plan's own steps brought
    // forward); when the keyboard is in Orvel's window or nowhere, it is
    // given back to that window, and when it does not arrive within
    // focusWaitMs the plan stops with a refusal. Typing stops at once, with
    // a refusal, when the keyboard leaves the window half-way through a
    // text. A click or drag that would land on Orvel's window is refused.
    static QFuture<ActionPlanOutcome> execute(const RodazActionPlan &plan,
                                              std::shared_ptr<ActionPlanDesktop> desktop = ActionPlanDesktop::system(),
                                              quint64 userWindow = 0);

    // The runner a plan's "scriptType" text selects: appleScript and combined
    // as written, anything else as a shell script.
    static ScriptType scriptTypeFor(const QString &scriptTypeText);
    // How long a wait pauses: the seconds cut to whole nanoseconds, negative
    // as zero, beyond 64 bits as the most that fits.
    static quint64 waitNanoseconds(double seconds);
};
