#include "Services/Rodaz/ActionPlanExecutor.h"

#include "Core/Logging.h"

#include <QFile>
#include <QPromise>
#include <QScopeGuard>
#include <QTextBoundaryFinder>

#include <chrono>
#include <limits>
#include <thread>

using namespace std::chrono;

namespace {

// How often a pause looks whether the run was cancelled.
constexpr auto cancelCheck = milliseconds(5);
// Between two clicks of one click step.
constexpr auto betweenClicks = milliseconds(50);
// How often the wait for the focus looks again.
constexpr auto focusCheck = milliseconds(20);

// A step that ends the run before it acts.
using Refusal = std::optional<QString>;

class PlanRun
{
public:
    PlanRun(QPromise<ActionPlanOutcome> &promise, std::shared_ptr<ActionPlanDesktop> desktop, quint64 userWindow)
        : m_promise(promise)
        , m_desktop(std::move(desktop))
        , m_window(userWindow)
    {
    }

    ~PlanRun()
    {
        // Screenshots only serve the run that took them.
        for (const QString &path : std::as_const(m_screenshots))
            QFile::remove(path);
    }

    // The outcome, or nothing when the run was cancelled.
    std::optional<ActionPlanOutcome> run(const QList<RodazAction> &actions)
    {
        QStringList lines;
        const qsizetype count = actions.size();
        for (qsizetype i = 0; i < count; ++i) {
            if (cancelled())
                return std::nullopt;
            const RodazAction &action = actions.at(i);
            qCInfo(lcRodaz).noquote()
                << QStringLiteral("[RodazAutoFix] Executing action %1/%2: %3").arg(i + 1).arg(count).arg(action.description());
            std::optional<QString> line;
            Refusal refusal;
            const std::optional<ScriptExecutionError> error = perform(action, &line, &refusal);
            if (cancelled())
                return std::nullopt;
            if (error)
                return ActionPlanOutcome{QString(), error, std::nullopt};
            if (refusal) {
                qCInfo(lcRodaz).noquote() << QStringLiteral("[RodazAutoFix] Plan stopped at action %1: %2").arg(i + 1).arg(*refusal);
                return ActionPlanOutcome{QString(), std::nullopt, refusal};
            }
            if (line)
                lines.append(QStringLiteral("Step %1: ").arg(i + 1) + *line);
        }
        return ActionPlanOutcome{lines.join(u'\n'), std::nullopt, std::nullopt};
    }

private:
    bool cancelled() const { return m_promise.isCanceled(); }

    // Before keys go out: the keyboard is in another program's window (the
    // user's, or one the plan's own steps brought forward, which the plan
    // then works in); else it is given back to the plan's window and the
    // step waits for it. Refused when it does not arrive.
    Refusal keyboardReady()
    {
        const quint64 focus = m_desktop->focusedWindow();
        if (focus != 0 && !m_desktop->isOwnWindow(focus)) {
            m_window = focus;
            return std::nullopt;
        }
        const QString refusal =
            focus != 0 ? ActionPlanExecutor::ownWindowRefusal() : ActionPlanExecutor::focusNotBackRefusal();
        if (m_window == 0)
            return refusal;
        m_desktop->activate(m_window);
        const auto deadline = steady_clock::now() + milliseconds(ActionPlanExecutor::focusWaitMs);
        while (steady_clock::now() < deadline && !cancelled()) {
            std::this_thread::sleep_for(focusCheck);
            if (m_desktop->focusedWindow() == m_window)
                return std::nullopt;
        }
        return refusal;
    }

    // A click at the point would land in one of Orvel's own windows.
    Refusal pointReady(const QPointF &point)
    {
        if (m_desktop->isOwnWindowAt(point))
            return ActionPlanExecutor::ownWindowClickRefusal();
        return std::nullopt;
    }

    // Performs one action; `line` gets its report text, if it has one, and
    // `refusal` the reason when a guard stopped it.
    std::optional<ScriptExecutionError> perform(const RodazAction &action, std::optional<QString> *line, Refusal *refusal)
    {
        using Type = RodazAction::Type;
        switch (action.type) {
        case Type::executeScript: {
            const std::optional<ScriptExecutionResult> result =
                awaitScript(m_desktop->runScript(action.script, ActionPlanExecutor::scriptTypeFor(action.scriptType)));
            if (!result)
                return std::nullopt; // cancelled
            if (result->error)
                return result->error;
            *line = result->output;
            return std::nullopt;
        }
        case Type::pressKey:
            if (action.keyCode < 0 || action.keyCode > ActionPlanExecutor::maxKeyCode)
                return std::nullopt; // not a key: no events, no line
            if ((*refusal = keyboardReady()))
                return std::nullopt;
            m_desktop->pressShortcut(quint16(action.keyCode), action.command, action.shift, action.option,
                                     action.control);
            *line = QStringLiteral("Key press sent");
            return std::nullopt;
        case Type::typeText:
            if ((*refusal = typeText(action.text)))
                return std::nullopt;
            *line = QStringLiteral("Typed text");
            return std::nullopt;
        case Type::moveMouse:
            m_desktop->moveMouse(QPointF(action.x, action.y));
            *line = QStringLiteral("Mouse moved");
            return std::nullopt;
        case Type::click:
            if ((*refusal = click(action)))
                return std::nullopt;
            *line = QStringLiteral("Clicked");
            return std::nullopt;
        case Type::drag:
            if ((*refusal = pointReady(QPointF(action.fromX, action.fromY)))
                || (*refusal = pointReady(QPointF(action.toX, action.toY))))
                return std::nullopt;
            m_desktop->drag(QPointF(action.fromX, action.fromY), QPointF(action.toX, action.toY),
                            ActionPlanExecutor::dragSeconds);
            *line = QStringLiteral("Dragged");
            return std::nullopt;
        case Type::wait:
            if (pause(ActionPlanExecutor::waitNanoseconds(action.seconds)))
                *line = QStringLiteral("Waited ") + RodazAction::numberText(action.seconds) + u's';
            return std::nullopt;
        case Type::takeScreenshot:
            // The file goes when the run ends, so the report, which is kept
            // in the Rodaz memory, names no path.
            if (const std::optional<QString> path = m_desktop->captureScreenToFile()) {
                m_screenshots.append(*path);
                *line = QStringLiteral("Screenshot taken");
            }
            return std::nullopt;
        }
        return std::nullopt;
    }

    // One user-perceived character at a time, so that a cancelled run stops
    // typing after the character under way. The text goes to the window
    // that has the keyboard when the step begins, and only there: when the
    // focus moves away half-way (to one of Orvel's windows or anywhere
    // else), nothing more is typed and the plan stops.
    Refusal typeText(const QString &text)
    {
        if (text.isEmpty())
            return std::nullopt;
        if (Refusal refusal = keyboardReady())
            return refusal;
        const quint64 window = m_window;
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
        qsizetype start = 0;
        while (characters.toNextBoundary() >= 0) {
            if (cancelled())
                return std::nullopt;
            const quint64 focus = m_desktop->focusedWindow();
            if (focus != window) {
                return focus != 0 && m_desktop->isOwnWindow(focus) ? ActionPlanExecutor::ownWindowRefusal()
                                                                   : ActionPlanExecutor::focusMovedRefusal();
            }
            const qsizetype end = characters.position();
            m_desktop->typeText(text.mid(start, end - start));
            start = end;
        }
        return std::nullopt;
    }

    // Each click on its own, 50 ms apart (a double click to the application),
    // so that a cancelled run stops between clicks; none below one. Before
    // each, the point is looked at afresh: a click never reaches one of
    // Orvel's own windows.
    Refusal click(const RodazAction &action)
    {
        const auto button = action.button == QLatin1String("right") ? ActionPlanDesktop::MouseButton::right
                                                                     : ActionPlanDesktop::MouseButton::left;
        const QPointF at(action.x, action.y);
        for (qint64 n = 1; n <= action.clickCount; ++n) {
            if (n > 1 && !pause(quint64(nanoseconds(betweenClicks).count())))
                return std::nullopt;
            if (Refusal refusal = pointReady(at))
                return refusal;
            m_desktop->click(at, button, 1);
        }
        return std::nullopt;
    }

    // Sleeps, looking out for cancellation; false when the run was cancelled.
    bool pause(quint64 nanosecondsToWait)
    {
        const auto start = steady_clock::now();
        const double total = double(nanosecondsToWait);
        for (;;) {
            if (cancelled())
                return false;
            const double elapsed = duration<double, std::nano>(steady_clock::now() - start).count();
            if (elapsed >= total)
                return true;
            const double step = std::min(total - elapsed, double(nanoseconds(cancelCheck).count()));
            std::this_thread::sleep_for(nanoseconds(qint64(step)));
        }
    }

    // The script's result; nothing when the run is cancelled first.
    std::optional<ScriptExecutionResult> awaitScript(QFuture<ScriptExecutionResult> script)
    {
        while (!script.isFinished()) {
            if (cancelled()) {
                script.cancel(); // the runner ends the script's process group
                return std::nullopt;
            }
            std::this_thread::sleep_for(cancelCheck);
        }
        if (script.resultCount() == 0)
            return ScriptExecutionResult{{}, ScriptExecutionError::shellError(-1, QStringLiteral("The script did not run"))};
        return script.result();
    }

    QPromise<ActionPlanOutcome> &m_promise;
    std::shared_ptr<ActionPlanDesktop> m_desktop;
    // The window the plan works in: the user's window it was given, then
    // whichever window of another program its steps brought forward.
    quint64 m_window = 0;
    QStringList m_screenshots;
};

} // namespace

QFuture<ActionPlanOutcome> ActionPlanExecutor::execute(const RodazActionPlan &plan,
                                                       std::shared_ptr<ActionPlanDesktop> desktop, quint64 userWindow)
{
    auto promise = std::make_shared<QPromise<ActionPlanOutcome>>();
    promise->start();
    QFuture<ActionPlanOutcome> future = promise->future();
    // A thread of its own: waits may be long, and they must not hold one of
    // the shared pool's threads.
    std::thread([promise, actions = plan.actions, desktop = std::move(desktop), userWindow] {
        std::optional<ActionPlanOutcome> outcome;
        {
            PlanRun run(*promise, desktop, userWindow);
            outcome = run.run(actions);
        }
        if (outcome)
            promise->addResult(*outcome);
        promise->finish();
    }).detach();
    return future;
}

QString ActionPlanExecutor::ownWindowRefusal()
{
    return QStringLiteral("Orvel's own window has the keyboard; keys and typing go only to the user's window");
}

QString ActionPlanExecutor::ownWindowClickRefusal()
{
    return QStringLiteral("The click would land on Orvel's own window; clicks go only to the user's windows");
}

QString ActionPlanExecutor::focusNotBackRefusal()
{
    return QStringLiteral("The keyboard did not come back to the user's window, so the plan was stopped");
}

QString ActionPlanExecutor::focusMovedRefusal()
{
    return QStringLiteral("The keyboard left the window being typed into, so the plan was stopped");
}

ScriptType ActionPlanExecutor::scriptTypeFor(const QString &scriptTypeText)
{
    if (scriptTypeText == QLatin1String("appleScript"))
        return ScriptType::appleScript;
    if (scriptTypeText == QLatin1String("combined"))
        return ScriptType::combined;
    return ScriptType::shellScript;
}

quint64 ActionPlanExecutor::waitNanoseconds(double seconds)
{
    const double nanosecondsToWait = seconds * 1e9;
    if (!(nanosecondsToWait > 0)) // negative, zero, not a number
        return 0;
    if (nanosecondsToWait >= 18446744073709551616.0) // 2^64
        return std::numeric_limits<quint64>::max();
    return quint64(nanosecondsToWait);
}
