/*
 * Checks how ActionPlanExecutor carries out a plan, using a fake desktop that logs calls instead
 * of touching a real screen. A test fills in the fake's settings, hands it to the executor with a
 * plan and a target window id, then compares the logged calls and the outcome with what its data
 * row expects. Focus changes are scheduled by number of logged calls, so a row can move the
 * keyboard at an exact point in the plan without timing. The call log and focus sit behind one
 * mutex because the test reads them while a plan is still running.
 */
#include "LogCapture.h"
#include "Services/Rodaz/ActionPlanExecutor.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QPromise>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

using namespace std::chrono_literals;

namespace {

// A desktop that only writes down what it is asked to do. Scripts answer as
// set in `scripts` (script text -> result), else with their own text as
// output; a script named "forever" never answers.
class RecordingDesktop final : public ActionPlanDesktop
{
public:
    QFuture<ScriptExecutionResult> runScript(const QString &script, ScriptType type) override
    {
        // Logged before the answer is chosen, so a test can wait for this line while the script is
        // still pending. The number is the enum value, and the "script types" rows pin which type
        // name gives which.
        record(QStringLiteral("script %1 %2").arg(int(type)).arg(script));
        if (script == QLatin1String("forever")) {
            // Starting the promise marks its future as running. No result is ever added, so the
            // future stays pending until it is cancelled or the desktop is destroyed.
            m_forever.start();
            return m_forever.future();
        }
        // A script without an entry succeeds with its own text as output, which is why "echo hi"
        // is reported as "Step 1: echo hi".
        return QtFuture::makeReadyFuture(scripts.value(script, ScriptExecutionResult{script, std::nullopt}));
    }
    void pressShortcut(quint16 keyCode, bool command, bool shift, bool option, bool control) override
    {
        // The names are added in a fixed order, whatever the plan says, so expected strings must
        // read command, shift, option, control. With no flag set the brackets stay empty, as in
        // "key 36 []".
        QStringList held;
        if (command)
            held << QStringLiteral("command");
        if (shift)
            held << QStringLiteral("shift");
        if (option)
            held << QStringLiteral("option");
        if (control)
            held << QStringLiteral("control");
        record(QStringLiteral("key %1 [%2]").arg(keyCode).arg(held.join(u' ')));
    }
    void typeText(const QString &text) override
    {
        record(QStringLiteral("type ") + text);
        // The sleep comes after the record, so a test that sees "type x" knows typing has begun
        // and can cancel while it goes on.
        if (typingDelay.count() > 0)
            std::this_thread::sleep_for(typingDelay);
    }
    void moveMouse(const QPointF &to) override { record(QStringLiteral("move %1 %2").arg(to.x()).arg(to.y())); }
    void click(const QPointF &at, MouseButton button, int count) override
    {
        record(QStringLiteral("click %1 %2 %3 %4")
                   .arg(at.x())
                   .arg(at.y())
                   .arg(button == MouseButton::right ? QStringLiteral("right") : QStringLiteral("left"))
                   .arg(count));
    }
    void drag(const QPointF &from, const QPointF &to, double seconds) override
    {
        record(QStringLiteral("drag %1 %2 %3 %4 %5").arg(from.x()).arg(from.y()).arg(to.x()).arg(to.y()).arg(seconds));
    }
    std::optional<QString> captureScreenToFile() override
    {
        record(QStringLiteral("screenshot"));
        // An unset folder makes the capture fail after the call was logged, so the attempt still
        // shows up in calls().
        if (screenshotFolder.isEmpty())
            return std::nullopt;
        // Numbers start at 1 and go up with each attempt, so two screenshots in one plan get
        // separate files, shot-1.png and shot-2.png. The content is a placeholder, as the tests
        // look at whether the file exists.
        const QString path = QStringLiteral("%1/shot-%2.png").arg(screenshotFolder).arg(++m_shots);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return std::nullopt;
        file.write("png");
        return path;
    }

    quint64 focusedWindow() override
    {
        QMutexLocker lock(&m_mutex);
        return m_focus;
    }
    bool isOwnWindow(quint64 window) override { return window == ownWindow; }
    void activate(quint64 window) override
    {
        // record() takes and releases the mutex itself, so it must finish before the lock below;
        // QMutex is not recursive by default. Setting the focus afterwards also means a successful
        // activation wins over a scheduled move that falls due on this very call.
        record(QStringLiteral("activate %1").arg(window));
        if (activationWorks) {
            QMutexLocker lock(&m_mutex);
            m_focus = window;
        }
    }
    // QRectF::contains counts points on the edge as inside, so (100, 100) hits an area that starts
    // at (100, 100). A default QRectF contains no point.
    bool isOwnWindowAt(const QPointF &point) override { return ownArea.contains(point); }

    // Becomes true when the future handed out for "forever" is cancelled. It stays false if that
    // script was never run.
    bool scriptCancelled() const { return m_forever.isCanceled(); }

    // The keyboard moves to `window` once this many calls were made.
    void moveFocusAfter(qsizetype calls, quint64 window)
    {
        QMutexLocker lock(&m_mutex);
        m_focusMoves.append({calls, window});
        // Checked at once as well, so a move after 0 calls takes effect before the plan starts.
        applyFocusMoves();
    }

    // Returns a copy taken under the lock, so the caller can search it while the plan goes on
    // adding calls.
    QStringList calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }

    // This and the settings below are read without the mutex, so set them before the plan starts.
    QHash<QString, ScriptExecutionResult> scripts;
    QString screenshotFolder; // empty: every capture fails
    std::chrono::milliseconds typingDelay{0};
    // Where Orvel's window lies on the desktop (nowhere by default).
    QRectF ownArea;
    // Asking for the focus moves it (else the window manager ignores it).
    bool activationWorks = true;

    // Windows: Orvel's, the user's (which has the keyboard at first) and
    // another program's.
    static constexpr quint64 ownWindow = 1;
    // Expected calls spell these ids as plain numbers: "activate 2" gives the keyboard back to
    // this window, "activate 3" to the other program's. The rows use 0 for no window at all.
    static constexpr quint64 userWindow = 2;
    static constexpr quint64 otherWindow = 3;

private:
    // The call and the focus move it triggers happen under one lock, so no reader can see the call
    // logged with the focus still in its old place.
    void record(const QString &call)
    {
        QMutexLocker lock(&m_mutex);
        m_calls.append(call);
        applyFocusMoves();
    }

    // The caller must hold m_mutex; locking it again here would deadlock. Each move fires once and
    // is then dropped. If several are due together they apply in the order they were added, and
    // the last one decides the focus.
    void applyFocusMoves()
    {
        for (qsizetype i = 0; i < m_focusMoves.size();) {
            if (m_calls.size() >= m_focusMoves.at(i).first) {
                m_focus = m_focusMoves.at(i).second;
                m_focusMoves.removeAt(i);
            } else {
                // The index advances only when nothing was removed, since removeAt shifts the next
                // move into the current place.
                ++i;
            }
        }
    }

    // Mutable so that calls(), which is const, can lock it.
    mutable QMutex m_mutex;
    QStringList m_calls;
    quint64 m_focus = userWindow;
    QList<QPair<qsizetype, quint64>> m_focusMoves;
    QPromise<ScriptExecutionResult> m_forever;
    int m_shots = 0;
};

RodazActionPlan plan(const QList<RodazAction> &actions)
{
    return RodazActionPlan{QStringLiteral("test plan"), actions, std::nullopt};
}

// Runs the plan to its end, aimed at the user's window.
ActionPlanOutcome runToEnd(const RodazActionPlan &p, const std::shared_ptr<ActionPlanDesktop> &desktop,
                           quint64 userWindow = RecordingDesktop::userWindow)
{
    // Not for plans that get cancelled: a cancelled run leaves no result, and result() below needs
    // one. Tests that cancel call execute themselves.
    QFuture<ActionPlanOutcome> future = ActionPlanExecutor::execute(p, desktop, userWindow);
    future.waitForFinished();
    return future.result();
}

// Fails only where a test maps this text to an error in the desktop's scripts. Without that entry
// the fake would answer it with success, like any other script.
const QString failingScript = QStringLiteral("exit 1");

} // namespace

// Tests with a matching _data function run once per row, and each run builds its own desktop, so
// no calls or focus carry over between rows.
class ActionPlanExecutorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void runsStepsInOrder_data()
    {
        // An empty error column means the plan must end without an error. The report column holds
        // the exact text, with one line for each step that has something to say.
        QTest::addColumn<QList<RodazAction>>("actions");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("error");

        using A = RodazAction;
        QTest::newRow("empty plan") << QList<A>{} << QStringList{} << QString() << QString();
        // The step after the failure never runs, and the report is empty even though the first
        // step did type its "a".
        QTest::newRow("a failing shell step stops the plan")
            << QList<A>{A::typeText("a"), A::executeScript(failingScript, "shellScript"), A::typeText("b")}
            << QStringList{"type a", "script 1 exit 1"} << QString()
            << QStringLiteral("Shell error (exit 1): no such file");
        QTest::newRow("script output is the step's line")
            << QList<A>{A::executeScript("echo hi", "shellScript")} << QStringList{"script 1 echo hi"}
            << QStringLiteral("Step 1: echo hi") << QString();
        // Codes are passed on as quint16, so 65535 is the highest that fits. Merely narrowing
        // 70000 would press key 4464, and -1 would press 65535. Skipped steps are not errors and
        // still count in the numbering, so the first line is for step 3.
        QTest::newRow("key codes out of range leave a gap")
            << QList<A>{A::pressKey(70000), A::pressKey(-1), A::typeText("x"), A::pressKey(65535)}
            << QStringList{"type x", "key 65535 []"}
            << QStringLiteral("Step 3: Typed text\nStep 4: Key press sent") << QString();
        QTest::newRow("all four flags") << QList<A>{A::pressKey(36, true, true, true, true)}
                                        << QStringList{"key 36 [command shift option control]"}
                                        << QStringLiteral("Step 1: Key press sent") << QString();
        QTest::newRow("command alone, then no flag")
            << QList<A>{A::pressKey(45, true), A::pressKey(0)} << QStringList{"key 45 [command]", "key 0 []"}
            << QStringLiteral("Step 1: Key press sent\nStep 2: Key press sent") << QString();
        // The button name is matched with its exact case, and "Right" ends up as a left click.
        QTest::newRow("Right is not right") << QList<A>{A::click(10, 20, "Right"), A::click(30, 40, "right")}
                                            << QStringList{"click 10 20 left 1", "click 30 40 right 1"}
                                            << QStringLiteral("Step 1: Clicked\nStep 2: Clicked") << QString();
        QTest::newRow("click count 0 and -2 click nothing")
            << QList<A>{A::click(1, 2, "left", 0), A::click(1, 2, "left", -2)} << QStringList{}
            << QStringLiteral("Step 1: Clicked\nStep 2: Clicked") << QString();
        // The executor sends a double click as two separate calls with count 1, not as one call
        // with count 2. That gives it a point between clicks where a cancel can take effect.
        QTest::newRow("double click") << QList<A>{A::click(5.5, 6, "left", 2)}
                                      << QStringList{"click 5.5 6 left 1", "click 5.5 6 left 1"}
                                      << QStringLiteral("Step 1: Clicked") << QString();
        // The report keeps the number as the plan gave it, with at least one decimal: -2 reads
        // "-2.0" and 0 reads "0.0", while 0.25 stays "0.25".
        QTest::newRow("negative wait does not pause")
            << QList<A>{A::wait(-2)} << QStringList{} << QStringLiteral("Step 1: Waited -2.0s") << QString();
        QTest::newRow("short wait") << QList<A>{A::wait(0.25), A::wait(0)} << QStringList{}
                                    << QStringLiteral("Step 1: Waited 0.25s\nStep 2: Waited 0.0s") << QString();
        // Only the exact names "appleScript" (0) and "combined" (2) are told apart here. "python",
        // the empty name and "AppleScript" with a capital A all run as type 1, the shell type.
        QTest::newRow("script types") << QList<A>{A::executeScript("p", "python"), A::executeScript("s", ""),
                                                  A::executeScript("c", "combined"), A::executeScript("a", "appleScript"),
                                                  A::executeScript("A", "AppleScript")}
                                      << QStringList{"script 1 p", "script 1 s", "script 2 c", "script 0 a", "script 1 A"}
                                      << QStringLiteral("Step 1: p\nStep 2: s\nStep 3: c\nStep 4: a\nStep 5: A")
                                      << QString();
        QTest::newRow("pointer") << QList<A>{A::moveMouse(100, 200.5), A::drag(1, 2, 3, 4)}
                                 << QStringList{"move 100 200.5", "drag 1 2 3 4 0.3"}
                                 << QStringLiteral("Step 1: Mouse moved\nStep 2: Dragged") << QString();
        // The desktop has no screenshot folder here, so the capture returns nothing. The plan
        // still counts as free of error.
        QTest::newRow("a screenshot that fails adds no line")
            << QList<A>{A::takeScreenshot()} << QStringList{"screenshot"} << QString() << QString();
        // A character is what the user sees as one, not one QChar: e with a combining accent is
        // two code units and the emoji is a surrogate pair, yet each goes out whole. The empty
        // text makes no call but still gets its report line.
        QTest::newRow("typing goes one character at a time")
            << QList<A>{A::typeText(QStringLiteral("e\u0301\U0001F600!")), A::typeText(QString())}
            << QStringList{QStringLiteral("type e\u0301"), QStringLiteral("type \U0001F600"), "type !"}
            << QStringLiteral("Step 1: Typed text\nStep 2: Typed text") << QString();
    }

    void runsStepsInOrder()
    {
        QFETCH(QList<RodazAction>, actions);
        QFETCH(QStringList, calls);
        QFETCH(QString, report);
        QFETCH(QString, error);

        auto desktop = std::make_shared<RecordingDesktop>();
        // Inserted for every row, but it matters only to rows that run failingScript. The empty
        // first member is the script's output.
        desktop->scripts.insert(failingScript, {{}, ScriptExecutionError::shellError(1, QStringLiteral("no such file"))});
        const ActionPlanOutcome outcome = runToEnd(plan(actions), desktop);
        QCOMPARE(desktop->calls(), calls);
        QCOMPARE(outcome.report, report);
        QCOMPARE(outcome.error ? outcome.error->description() : QString(), error);
    }

    void logsEveryActionWithItsPosition()
    {
        LogCapture log;
        auto desktop = std::make_shared<RecordingDesktop>();
        // Key code 70000 never reaches the desktop, yet it must be logged as action 1/2, so the
        // log shows skipped steps too.
        runToEnd(plan({RodazAction::pressKey(70000), RodazAction::typeText("x")}), desktop);
        const QStringList lines = log.matching(QStringLiteral("[RodazAutoFix] Executing action"));
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(0).startsWith(QStringLiteral("[RodazAutoFix] Executing action 1/2: ")));
        QVERIFY(lines.at(1).startsWith(QStringLiteral("[RodazAutoFix] Executing action 2/2: ")));

        // Drops the first run's lines, which would otherwise make the check for the empty plan
        // fail.
        log.clear();
        runToEnd(plan({}), desktop);
        QVERIFY(log.matching(QStringLiteral("[RodazAutoFix]")).isEmpty());
    }

    void waitPausesForItsTime()
    {
        auto desktop = std::make_shared<RecordingDesktop>();
        QElapsedTimer clock;
        clock.start();
        runToEnd(plan({RodazAction::wait(0.25)}), desktop);
        // Only the lower limit is checked, so a busy machine that wakes up late does not fail the
        // test.
        QVERIFY(clock.elapsed() >= 250);
    }

    void waitLengths_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<quint64>("nanoseconds");
        QTest::newRow("quarter") << 0.25 << quint64(250000000);
        QTest::newRow("negative") << -2.0 << quint64(0);
        // 1.5e-9 s is 1.5 ns, and the fraction is dropped rather than rounded up to 2.
        QTest::newRow("cut toward zero") << 1.5e-9 << quint64(1);
        // 1e20 s would be 1e29 ns, far above the quint64 limit of about 1.8e19, so the result
        // stops at the largest value instead of overflowing.
        QTest::newRow("too long") << 1e20 << std::numeric_limits<quint64>::max();
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << quint64(0);
    }

    void waitLengths()
    {
        QFETCH(double, seconds);
        QFETCH(quint64, nanoseconds);
        QCOMPARE(ActionPlanExecutor::waitNanoseconds(seconds), nanoseconds);
    }

    void cancellingStopsAtOnce_data()
    {
        QTest::addColumn<QList<RodazAction>>("actions");
        QTest::addColumn<QString>("startedWhen"); // the call after which the test cancels
        using A = RodazAction;
        QTest::newRow("during a long wait") << QList<A>{A::typeText("a"), A::wait(10), A::typeText("late")}
                                            << QStringLiteral("type a");
        QTest::newRow("during an endless wait") << QList<A>{A::typeText("a"), A::wait(1e300), A::typeText("late")}
                                                << QStringLiteral("type a");
        QTest::newRow("while a script runs") << QList<A>{A::executeScript("forever", "shellScript"), A::typeText("late")}
                                             << QStringLiteral("script 1 forever");
        // At 20 ms a character the full text would take at least 4 s, so finishing within the 2 s
        // limit shows that typing was cut short.
        QTest::newRow("while typing") << QList<A>{A::typeText(QString(200, u'x')), A::typeText("late")}
                                      << QStringLiteral("type x");
        // The fake's click has no delay of its own, so staying under 150 calls depends on the
        // executor's own pace between clicks.
        QTest::newRow("between clicks") << QList<A>{A::click(1, 1, "left", 1000000), A::typeText("late")}
                                        << QStringLiteral("click 1 1 left 1");
    }

    void cancellingStopsAtOnce()
    {
        QFETCH(QList<RodazAction>, actions);
        QFETCH(QString, startedWhen);

        auto desktop = std::make_shared<RecordingDesktop>();
        desktop->typingDelay = 20ms;
        QFuture<ActionPlanOutcome> future =
            ActionPlanExecutor::execute(plan(actions), desktop, RecordingDesktop::userWindow);
        // Waits until the plan is really inside the step under test. Cancelling earlier could stop
        // it before its first call and prove nothing about that step.
        QTRY_VERIFY(desktop->calls().contains(startedWhen));
        QElapsedTimer clock;
        clock.start();
        future.cancel();
        future.waitForFinished();
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(future.isCanceled());
        // A cancelled plan delivers no outcome at all, not even a partial report, so callers must
        // check isCanceled() before asking for the result.
        QCOMPARE(future.resultCount(), 0);
        const int callsAtEnd = int(desktop->calls().size());
        QVERIFY(!desktop->calls().contains(QStringLiteral("type late")));
        QVERIFY(callsAtEnd < 150); // typing and clicking stopped early
        // Leaves time for a straggling call to show up: 100 ms is five typing delays. The count
        // must be the same afterwards.
        QTest::qWait(100);
        QCOMPARE(desktop->calls().size(), callsAtEnd);
        // A script under way is cancelled with the plan.
        QCOMPARE(desktop->scriptCancelled(), startedWhen.startsWith(QLatin1String("script")));
    }

    // Before every key and every typed character the executor looks where
    // the keyboard is. In another program's window it goes on (the window
    // the plan's own steps brought forward becomes the plan's window); in
    // Orvel's window or nowhere, the keyboard is given back to the plan's
    // window first, and the plan stops when it does not come back.
    void keysGoOnlyToTheUsersWindow_data()
    {
        QTest::addColumn<QList<RodazAction>>("actions");
        // Pairs up with movesTo by index, so both lists must have the same length. {1, 3} with
        // {otherWindow, ownWindow} moves the focus after the first call and again after the third.
        QTest::addColumn<QList<qsizetype>>("movesAfter"); // calls made when the focus moves
        QTest::addColumn<QList<quint64>>("movesTo");
        QTest::addColumn<bool>("activationWorks");
        QTest::addColumn<quint64>("userWindow"); // the window the plan was given
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("refusal");
        using A = RodazAction;
        using D = RecordingDesktop;
        const QList<qsizetype> none;
        // Which refusal applies depends on where the keyboard ends up: with Orvel, with no window
        // after an attempt to give it back, or away from the plan's window in the middle of a
        // text.
        const QString own = ActionPlanExecutor::ownWindowRefusal();
        const QString notBack = ActionPlanExecutor::focusNotBackRefusal();
        const QString moved = ActionPlanExecutor::focusMovedRefusal();

        QTest::newRow("the user's window keeps the keyboard")
            << QList<A>{A::typeText("ab"), A::pressKey(36)} << none << QList<quint64>{} << true << D::userWindow
            << QStringList{"type a", "type b", "key 36 []"} << QString();
        // A click puts the keyboard on one of Orvel's fields, and Orvel keeps it.
        QTest::newRow("typing after a click into Orvel")
            << QList<A>{A::click(10, 10, "left", 1), A::typeText("hello\nworld")} << QList<qsizetype>{1}
            << QList<quint64>{D::ownWindow} << false << D::userWindow
            << QStringList{"click 10 10 left 1", "activate 2"} << own;
        QTest::newRow("a key press after a click into Orvel")
            << QList<A>{A::click(10, 10, "left", 1), A::pressKey(36)} << QList<qsizetype>{1}
            << QList<quint64>{D::ownWindow} << false << D::userWindow
            << QStringList{"click 10 10 left 1", "activate 2"} << own;
        // Same plan and focus move as the row before, but activation works: the click puts Orvel
        // in front, "activate 2" moves the focus back, and the key then goes out.
        QTest::newRow("the keyboard goes back to the user's window first")
            << QList<A>{A::click(10, 10, "left", 1), A::pressKey(36)} << QList<qsizetype>{1}
            << QList<quint64>{D::ownWindow} << true << D::userWindow
            << QStringList{"click 10 10 left 1", "activate 2", "key 36 []"} << QString();
        QTest::newRow("no window has the keyboard and none comes")
            << QList<A>{A::pressKey(36)} << QList<qsizetype>{0} << QList<quint64>{0} << false << D::userWindow
            << QStringList{"activate 2"} << notBack;
        // With user window 0 there is nothing to give the keyboard back to, so no activate call is
        // expected even though activation would work.
        QTest::newRow("Orvel has the keyboard and there is no user's window")
            << QList<A>{A::typeText("a")} << QList<qsizetype>{0} << QList<quint64>{D::ownWindow} << true << quint64(0)
            << QStringList{} << own;
        // The plan's script opened another program, which took the keyboard:
        // the plan types there, and goes back there after Orvel took it.
        QTest::newRow("a window the plan brought forward")
            << QList<A>{A::executeScript("open", "shellScript"), A::typeText("ab"), A::pressKey(36)}
            << QList<qsizetype>{1, 3} << QList<quint64>{D::otherWindow, D::ownWindow} << true << D::userWindow
            << QStringList{"script 1 open", "type a", "type b", "activate 3", "key 36 []"} << QString();
        // Mid-text: nothing more is typed, wherever the keyboard went.
        QTest::newRow("Orvel takes the keyboard half-way through a text")
            << QList<A>{A::typeText("abcdefgh"), A::typeText("late")} << QList<qsizetype>{3}
            << QList<quint64>{D::ownWindow} << true << D::userWindow << QStringList{"type a", "type b", "type c"} << own;
        // Between steps another program's window is accepted, but within one text it is not, as
        // the rest of the word would land in the wrong place. No activation is tried either; the
        // text just stops after "b".
        QTest::newRow("another window takes the keyboard half-way through a text")
            << QList<A>{A::typeText("abcdefgh")} << QList<qsizetype>{2} << QList<quint64>{D::otherWindow} << true
            << D::userWindow << QStringList{"type a", "type b"} << moved;
        QTest::newRow("the keyboard lost half-way through a text")
            << QList<A>{A::typeText("abcdefgh")} << QList<qsizetype>{2} << QList<quint64>{0} << true << D::userWindow
            << QStringList{"type a", "type b"} << moved;
        // With no character to send, the keyboard's place does not matter: Orvel holds it, yet
        // there is no activate call and no refusal.
        QTest::newRow("an empty text types nothing anywhere")
            << QList<A>{A::typeText(QString())} << QList<qsizetype>{0} << QList<quint64>{D::ownWindow} << false
            << D::userWindow << QStringList{} << QString();
    }

    void keysGoOnlyToTheUsersWindow()
    {
        QFETCH(QList<RodazAction>, actions);
        QFETCH(QList<qsizetype>, movesAfter);
        QFETCH(QList<quint64>, movesTo);
        QFETCH(bool, activationWorks);
        QFETCH(quint64, userWindow);
        QFETCH(QStringList, calls);
        QFETCH(QString, refusal);
        auto desktop = std::make_shared<RecordingDesktop>();
        desktop->activationWorks = activationWorks;
        for (qsizetype i = 0; i < movesAfter.size(); ++i)
            desktop->moveFocusAfter(movesAfter.at(i), movesTo.at(i));
        const ActionPlanOutcome outcome = runToEnd(plan(actions), desktop, userWindow);
        QCOMPARE(desktop->calls(), calls);
        QCOMPARE(outcome.refusal.value_or(QString()), refusal);
        QCOMPARE(outcome.succeeded(), refusal.isEmpty());
        if (!refusal.isEmpty()) {
            QCOMPARE(outcome.text(), refusal);
            // A refusal replaces the report, even when earlier steps such as the click had already
            // been carried out.
            QVERIFY(outcome.report.isEmpty());
        }
    }

    // A click, or either end of a drag, that would land on one of Orvel's
    // windows is refused before any button goes down.
    void clicksNeverReachOrvelsOwnWindow_data()
    {
        QTest::addColumn<QList<RodazAction>>("actions");
        QTest::addColumn<QStringList>("calls");
        using A = RodazAction;
        // Orvel's window lies at (100, 100), 200 x 100.
        QTest::newRow("a click on Orvel") << QList<A>{A::click(150, 150), A::typeText("late")} << QStringList{};
        QTest::newRow("a right click on Orvel's edge") << QList<A>{A::click(100, 100, "right")} << QStringList{};
        // The area ends at x 300 and y 200, so (299, 199) is just inside. The first click lies
        // outside and goes out; the refusal stops only what comes after it.
        QTest::newRow("a double click after a click elsewhere")
            << QList<A>{A::click(10, 10), A::click(299, 199, "left", 2)} << QStringList{"click 10 10 left 1"};
        QTest::newRow("a drag from Orvel") << QList<A>{A::drag(150, 150, 500, 500)} << QStringList{};
        QTest::newRow("a drag onto Orvel") << QList<A>{A::drag(500, 500, 150, 150)} << QStringList{};
    }

    void clicksNeverReachOrvelsOwnWindow()
    {
        QFETCH(QList<RodazAction>, actions);
        QFETCH(QStringList, calls);
        auto desktop = std::make_shared<RecordingDesktop>();
        desktop->ownArea = QRectF(100, 100, 200, 100);
        const ActionPlanOutcome outcome = runToEnd(plan(actions), desktop);
        QCOMPARE(desktop->calls(), calls);
        QCOMPARE(outcome.refusal.value_or(QString()), ActionPlanExecutor::ownWindowClickRefusal());
        QCOMPARE(outcome.text(), ActionPlanExecutor::ownWindowClickRefusal());

        // Beside Orvel's window the same plan clicks.
        auto elsewhere = std::make_shared<RecordingDesktop>();
        // The rows' points reach at most 500, so none touches this area. This shows that the
        // refusals above came from the position and not from the plan itself.
        elsewhere->ownArea = QRectF(1000, 1000, 10, 10);
        QVERIFY(runToEnd(plan(actions), elsewhere).succeeded());
    }

    void screenshotsAreRemovedAfterTheRun_data()
    {
        QTest::addColumn<QList<RodazAction>>("actions");
        QTest::addColumn<bool>("cancel");
        using A = RodazAction;
        QTest::newRow("plan succeeds") << QList<A>{A::takeScreenshot(), A::takeScreenshot()} << false;
        QTest::newRow("plan fails") << QList<A>{A::takeScreenshot(), A::executeScript(failingScript, "shellScript")}
                                    << false;
        QTest::newRow("plan cancelled") << QList<A>{A::takeScreenshot(), A::wait(10)} << true;
    }

    void screenshotsAreRemovedAfterTheRun()
    {
        QFETCH(QList<RodazAction>, actions);
        QFETCH(bool, cancel);
        QTemporaryDir folder;
        auto desktop = std::make_shared<RecordingDesktop>();
        desktop->screenshotFolder = folder.path();
        desktop->scripts.insert(failingScript, {{}, ScriptExecutionError::shellError(1, QStringLiteral("no"))});

        QFuture<ActionPlanOutcome> future =
            ActionPlanExecutor::execute(plan(actions), desktop, RecordingDesktop::userWindow);
        if (cancel) {
            // The cancel must come after the file exists; otherwise the folder would be empty
            // anyway and the check at the end would prove nothing.
            QTRY_VERIFY(QFile::exists(folder.filePath(QStringLiteral("shot-1.png"))));
            future.cancel();
        }
        future.waitForFinished();
        // Testing cancel first matters, since a cancelled future has no result to read.
        if (!cancel && future.result().succeeded()) {
            // The report outlives the files: it names none.
            QCOMPARE(future.result().report, QStringLiteral("Step 1: Screenshot taken\nStep 2: Screenshot taken"));
        }
        // Checked right after the future finishes, so the files must be gone by then, whether the
        // plan succeeded, failed or was cancelled.
        QVERIFY(QDir(folder.path()).isEmpty());
    }
};

// The fake desktop needs no display, so an application without a GUI is enough. It still provides
// the event handling that QTRY_VERIFY and qWait use while they wait.
QTEST_GUILESS_MAIN(ActionPlanExecutorTest)
#include "tst_actionplanexecutor.moc"
