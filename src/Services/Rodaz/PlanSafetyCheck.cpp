/*
 * Judges a plan by the text it would run or type. Key presses and typed texts are first replayed
 * into the lines they would enter; then scripts, texts, lines and finally all scripts and lines
 * joined go through ScriptSafetyCheck, and the worst verdict is kept. Where a key changes the line
 * in a way the replay cannot follow, the plan gets a warning for that as well. The whole check
 * shares one time limit and can run in the background.
 */
#include "Services/Rodaz/PlanSafetyCheck.h"

#include "Core/MacKeymap.h"

#include <QDeadlineTimer>
#include <QtConcurrent>

namespace {

// Mac key codes of the keys the line follows.
enum MacKey : qint64 {
    keyA = 0,
    keyS = 1,
    keyH = 4,
    keyG = 5,
    keyZ = 6,
    keyC = 8,
    keyQ = 12,
    keyReturn = 36,
    keyL = 37,
    keyJ = 38,
    keyN = 45,
    keyM = 46,
    keySpace = 49,
    keyBackspace = 51,
    // Start of the range 54 to 62, both ends included, which press() takes as typing nothing when
    // neither Control nor Option is held.
    keyRightSuper = 54,
    keyRightCtrl = 62,
    keyVolumeUp = 72,
    keyMute = 74,
    keyKeypadEnter = 76,
};

// Replays input into one line buffer. While m_unknown is set, pending stays empty and typed
// characters are dropped, until a line end or Ctrl+C starts a line whose content is known again.
class LineReader
{
public:
    PlanSafetyCheck::TypedLines lines;

    // Line breaks inside the text enter lines just as Return does: "ls\npwd" enters "ls" and
    // leaves "pwd" pending. A "\r\n" ends two lines, the second one empty.
    void type(const QString &text)
    {
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u == u'\n' || u == u'\r')
                endLine();
            else if (u == 0x08 || u == 0x7f)
                backspace();
            else if (u == u'\t')
                unknown(QStringLiteral("Tab"));
            else if (u < 0x20 || (u >= 0x80 && u < 0xa0))
                unknown(QStringLiteral("a control character (U+%1)").arg(QString::number(u, 16).toUpper(), 4, QLatin1Char('0')));
            else if (!m_unknown)
                lines.pending += c;
        }
    }

    void press(const RodazAction &key)
    {
        // Command counts as Control because the desktop sends it that way.
        const bool ctrl = key.command || key.control;
        const QString name = key.keysText();
        if (key.option) {
            unknown(name);
            return;
        }
        if (ctrl) {
            switch (key.keyCode) {
            // Ctrl+H, Ctrl+J and Ctrl+M are the control characters for backspace, line feed and
            // carriage return, so they act like those keys.
            case keyH: backspace(); return;
            case keyJ:
            case keyM: endLine(); return;
            case keyC:
                // A terminal drops the line; elsewhere it is a copy.
                lines.pending.clear();
                m_unknown = false;
                return;
            // Shortcuts that leave the line as it is (in a terminal:
            // redraw, abort, flow control, suspend; elsewhere: new, save).
            case keyL:
            case keyG:
            case keyS:
            case keyQ:
            case keyZ:
            case keyN:
                return;
            default: unknown(name); return;
            }
        }
        switch (key.keyCode) {
        case keyReturn:
        case keyKeypadEnter: endLine(); return;
        case keyBackspace: backspace(); return;
        case keySpace: type(QStringLiteral(" ")); return;
        default: break;
        }
        // Modifier keys alone, and the volume keys, type nothing.
        if ((key.keyCode >= keyRightSuper && key.keyCode <= keyRightCtrl) || (key.keyCode >= keyVolumeUp && key.keyCode <= keyMute))
            return;
        // The range test must come before the cast: 65536 cut to 16 bits would be 0, the code of
        // the A key.
        const std::optional<MacKeymap::Key> mapped =
            key.keyCode >= 0 && key.keyCode <= 0xFFFF ? MacKeymap::fromMacCode(quint16(key.keyCode)) : std::nullopt;
        const quint32 keysym = mapped ? mapped->keysym : 0;
        // Keysyms for a to z equal their character codes, so 0x67 types "g", or "G" with Shift.
        if (keysym >= 0x61 && keysym <= 0x7a) {
            const QChar letter{char16_t(keysym)};
            type(key.shift ? QString(letter.toUpper()) : QString(letter));
            return;
        }
        // Other characters depend on the layout once Shift is held.
        if (keysym >= 0x21 && keysym <= 0x7e && !key.shift) {
            type(QString(QChar(char16_t(keysym))));
            return;
        }
        // Reached by keys without a mapping, by keysyms outside the printable range and by shifted
        // keys other than letters.
        unknown(name);
    }

    void finish()
    {
        if (m_unknown)
            lines.pending.clear();
    }

private:
    void endLine()
    {
        // A line that could not be followed is left out of entered; unknownAfter still records
        // that it existed.
        if (!m_unknown)
            lines.entered.append(lines.pending);
        lines.pending.clear();
        m_unknown = false;
    }

    void backspace()
    {
        if (!m_unknown && !lines.pending.isEmpty()) {
            // Removes one UTF-16 unit. For an emoji stored as two units this takes the low half,
            // and the step below takes the high half.
            lines.pending.chop(1);
            // Never half a surrogate pair.
            if (!lines.pending.isEmpty() && lines.pending.back().isHighSurrogate())
                lines.pending.chop(1);
        }
    }

    void unknown(const QString &why)
    {
        // Keeps the first cause only. It is not reset when a new line starts, so check() still
        // sees it at the end.
        if (lines.unknownAfter.isEmpty())
            lines.unknownAfter = why;
        m_unknown = true;
        lines.pending.clear();
    }

    bool m_unknown = false;
};

} // namespace

PlanSafetyCheck::TypedLines PlanSafetyCheck::typedLines(const QList<RodazAction> &actions)
{
    // One reader serves the whole plan, so "git " typed in one step, "status" in the next and then
    // Return give the single line "git status". Other kinds of action leave the line alone.
    LineReader reader;
    for (const RodazAction &action : actions) {
        if (action.type == RodazAction::Type::typeText)
            reader.type(action.text);
        else if (action.type == RodazAction::Type::pressKey)
            reader.press(action);
    }
    reader.finish();
    return reader.lines;
}

std::optional<ScriptSafetyWarning> PlanSafetyCheck::check(const RodazActionPlan &plan,
                                                          const ScriptSafetyCheck::Limits &limits)
{
    // One time limit for all the texts of the plan.
    const QDeadlineTimer deadline(limits.timeLimit);
    std::optional<ScriptSafetyWarning> verdict;
    const auto checkText = [&](const QString &text) {
        // Once a text is refused, the remaining ones are skipped.
        if (verdict && verdict->refused())
            return;
        ScriptSafetyCheck::Limits part = limits;
        // Each text gets what is left of the shared limit: with 500 ms in all and 200 ms used, the
        // next gets 300. After the deadline the remainder is 0, and each text still gets 1 ms.
        part.timeLimit = std::chrono::milliseconds(std::max<qint64>(1, deadline.remainingTime()));
        verdict = ScriptSafetyCheck::worse(verdict, ScriptSafetyCheck::check(text, part));
    };

    // Each script and each typed text alone; then what the plan runs, in
    // order: its scripts and the lines its keys enter (a command split over
    // several steps is still the command; a file one step writes, another
    // may run).
    QString joined;
    for (const RodazAction &action : plan.actions) {
        if (action.type == RodazAction::Type::executeScript) {
            checkText(action.script);
            joined += u'\n' + action.script + u'\n';
        } else if (action.type == RodazAction::Type::typeText) {
            // Not added to joined here; typed text gets there through the replayed lines, where
            // backspaces and line ends have been applied.
            checkText(action.text);
        }
    }
    const TypedLines lines = typedLines(plan.actions);
    for (const QString &line : lines.entered) {
        checkText(line);
        joined += line + u'\n';
    }
    // Text still waiting without a Return is checked too, although the plan itself does not enter
    // it.
    checkText(lines.pending);
    joined += lines.pending;
    checkText(joined);
    if (!lines.unknownAfter.isEmpty())
        verdict = ScriptSafetyCheck::worse(
            verdict, ScriptSafetyWarning{ScriptSafetyWarning::Kind::uncheckableCommand,
                                         QStringLiteral("keys that change a typed line in ways the check cannot follow (")
                                             + lines.unknownAfter + u')'});
    return verdict;
}

QFuture<std::optional<ScriptSafetyWarning>> PlanSafetyCheck::checkInBackground(const RodazActionPlan &plan)
{
    // The plan is captured by value, so the caller's copy may go before the task runs. The stop
    // callback refers to the promise, which outlives the check() call using it.
    return QtConcurrent::run([plan](QPromise<std::optional<ScriptSafetyWarning>> &promise) {
        ScriptSafetyCheck::Limits limits;
        limits.stopRequested = [&promise] { return promise.isCanceled(); };
        promise.addResult(check(plan, limits));
    });
}
