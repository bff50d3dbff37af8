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
        record(QStringLiteral("script %1 %2").arg(int(type)).arg(script));
        if (script == QLatin1String("forever")) {
            m_forever.start();
            return m_forever.future();
        }
        return QtFuture::makeReadyFuture(scripts.value(script, ScriptExecutionResult{script, std::nullopt}));
    }
    void pressShortcut(quint16 keyCode, bool command, bool shift, bool option, bool control) override
    {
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
        if (screenshotFolder.isEmpty())
            return std::nullopt;
        const QString path = QStringLiteral("%1/shot-%2.png").arg(screenshotFolder).arg(++m_shots);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return std::nullopt;
        file.write("png");
        return path;
    }

    bool keyboardIsOwn() override { return ownWindowFocusedAfter >= 0 && calls().size() >= ownWindowFocusedAfter; }

    bool scriptCancelled() const { return m_forever.isCanceled(); }

    QStringList calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }

    QHash<QString, ScriptExecutionResult> scripts;
    QString screenshotFolder; // empty: every capture fails
    std::chrono::milliseconds typingDelay{0};
    // Orvel's window has the keyboard once this many calls were made (-1: never).
    qsizetype ownWindowFocusedAfter = -1;

private:
    void record(const QString &call)
    {
        QMutexLocker lock(&m_mutex);
        m_calls.append(call);
    }

    mutable QMutex m_mutex;
    QStringList m_calls;
    QPromise<ScriptExecutionResult> m_forever;
    int m_shots = 0;
};

RodazActionPlan plan(const QList<RodazAction> &actions)
{
    return RodazActionPlan{QStringLiteral("test plan"), actions, std::nullopt};
}

// Runs the plan to its end.
ActionPlanOutcome runToEnd(const RodazActionPlan &p, const std::shared_ptr<ActionPlanDesktop> &desktop)
{
    QFuture<ActionPlanOutcome> future = ActionPlanExecutor::execute(p, desktop);
    future.waitForFinished();
    return future.result();
}

const QString failingScript = QStringLiteral("exit 1");

} // namespace

class ActionPlanExecutorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void runsStepsInOrder_data()
    {
        QTest::addColumn<QList<RodazAction>>("actions");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("error");

        using A = RodazAction;
        QTest::newRow("empty plan") << QList<A>{} << QStringList{} << QString() << QString();
        QTest::newRow("a failing shell step stops the plan")
            << QList<A>{A::typeText("a"), A::executeScript(failingScript, "shellScript"), A::typeText("b")}
            << QStringList{"type a", "script 1 exit 1"} << QString()
            << QStringLiteral("Shell error (exit 1): no such file");
        QTest::newRow("script output is the step's line")
            << QList<A>{A::executeScript("echo hi", "shellScript")} << QStringList{"script 1 echo hi"}
            << QStringLiteral("Step 1: echo hi") << QString();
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
        QTest::newRow("Right is not right") << QList<A>{A::click(10, 20, "Right"), A::click(30, 40, "right")}
                                            << QStringList{"click 10 20 left 1", "click 30 40 right 1"}
                                            << QStringLiteral("Step 1: Clicked\nStep 2: Clicked") << QString();
        QTest::newRow("click count 0 and -2 click nothing")
            << QList<A>{A::click(1, 2, "left", 0), A::click(1, 2, "left", -2)} << QStringList{}
            << QStringLiteral("Step 1: Clicked\nStep 2: Clicked") << QString();
        QTest::newRow("double click") << QList<A>{A::click(5.5, 6, "left", 2)}
                                      << QStringList{"click 5.5 6 left 1", "click 5.5 6 left 1"}
                                      << QStringLiteral("Step 1: Clicked") << QString();
        QTest::newRow("negative wait does not pause")
            << QList<A>{A::wait(-2)} << QStringList{} << QStringLiteral("Step 1: Waited -2.0s") << QString();
        QTest::newRow("short wait") << QList<A>{A::wait(0.25), A::wait(0)} << QStringList{}
                                    << QStringLiteral("Step 1: Waited 0.25s\nStep 2: Waited 0.0s") << QString();
        QTest::newRow("script types") << QList<A>{A::executeScript("p", "python"), A::executeScript("s", ""),
                                                  A::executeScript("c", "combined"), A::executeScript("a", "appleScript"),
                                                  A::executeScript("A", "AppleScript")}
                                      << QStringList{"script 1 p", "script 1 s", "script 2 c", "script 0 a", "script 1 A"}
                                      << QStringLiteral("Step 1: p\nStep 2: s\nStep 3: c\nStep 4: a\nStep 5: A")
                                      << QString();
        QTest::newRow("pointer") << QList<A>{A::moveMouse(100, 200.5), A::drag(1, 2, 3, 4)}
                                 << QStringList{"move 100 200.5", "drag 1 2 3 4 0.3"}
                                 << QStringLiteral("Step 1: Mouse moved\nStep 2: Dragged") << QString();
        QTest::newRow("a screenshot that fails adds no line")
            << QList<A>{A::takeScreenshot()} << QStringList{"screenshot"} << QString() << QString();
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
        runToEnd(plan({RodazAction::pressKey(70000), RodazAction::typeText("x")}), desktop);
        const QStringList lines = log.matching(QStringLiteral("[RodazAutoFix] Executing action"));
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(0).startsWith(QStringLiteral("[RodazAutoFix] Executing action 1/2: ")));
        QVERIFY(lines.at(1).startsWith(QStringLiteral("[RodazAutoFix] Executing action 2/2: ")));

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
        QVERIFY(clock.elapsed() >= 250);
    }

    void waitLengths_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<quint64>("nanoseconds");
        QTest::newRow("quarter") << 0.25 << quint64(250000000);
        QTest::newRow("negative") << -2.0 << quint64(0);
        QTest::newRow("cut toward zero") << 1.5e-9 << quint64(1);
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
        QTest::newRow("while typing") << QList<A>{A::typeText(QString(200, u'x')), A::typeText("late")}
                                      << QStringLiteral("type x");
        QTest::newRow("between clicks") << QList<A>{A::click(1, 1, "left", 1000000), A::typeText("late")}
                                        << QStringLiteral("click 1 1 left 1");
    }

    void cancellingStopsAtOnce()
    {
        QFETCH(QList<RodazAction>, actions);
        QFETCH(QString, startedWhen);

        auto desktop = std::make_shared<RecordingDesktop>();
        desktop->typingDelay = 20ms;
        QFuture<ActionPlanOutcome> future = ActionPlanExecutor::execute(plan(actions), desktop);
        QTRY_VERIFY(desktop->calls().contains(startedWhen));
        QElapsedTimer clock;
        clock.start();
        future.cancel();
        future.waitForFinished();
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(future.isCanceled());
        QCOMPARE(future.resultCount(), 0);
        const int callsAtEnd = int(desktop->calls().size());
        QVERIFY(!desktop->calls().contains(QStringLiteral("type late")));
        QVERIFY(callsAtEnd < 150); // typing and clicking stopped early
        QTest::qWait(100);
        QCOMPARE(desktop->calls().size(), callsAtEnd);
        // A script under way is cancelled with the plan.
        QCOMPARE(desktop->scriptCancelled(), startedWhen.startsWith(QLatin1String("script")));
    }

    void keysNeverGoToOrvelsOwnWindow_data()
    {
        QTest::addColumn<QList<RodazAction>>("actions");
        QTest::addColumn<QStringList>("calls");
        using A = RodazAction;
        // A click puts the keyboard on one of Orvel's fields.
        QTest::newRow("typing after a click into Orvel")
            << QList<A>{A::click(10, 10, QStringLiteral("left"), 1), A::typeText(QStringLiteral("hello\nworld"))}
            << QStringList{QStringLiteral("click 10 10 left 1")};
        QTest::newRow("key press after a click into Orvel")
            << QList<A>{A::click(10, 10, QStringLiteral("left"), 1), A::pressKey(36, false)}
            << QStringList{QStringLiteral("click 10 10 left 1")};
    }

    void keysNeverGoToOrvelsOwnWindow()
    {
        QFETCH(QList<RodazAction>, actions);
        QFETCH(QStringList, calls);
        auto desktop = std::make_shared<RecordingDesktop>();
        desktop->ownWindowFocusedAfter = 1;
        const ActionPlanOutcome outcome = runToEnd(plan(actions), desktop);
        QVERIFY(!outcome.succeeded());
        QCOMPARE(outcome.text(), ActionPlanExecutor::ownWindowRefusal());
        QVERIFY(outcome.report.isEmpty());
        QCOMPARE(desktop->calls(), calls);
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

        QFuture<ActionPlanOutcome> future = ActionPlanExecutor::execute(plan(actions), desktop);
        if (cancel) {
            QTRY_VERIFY(QFile::exists(folder.filePath(QStringLiteral("shot-1.png"))));
            future.cancel();
        }
        future.waitForFinished();
        if (!cancel && future.result().succeeded()) {
            // The report outlives the files: it names none.
            QCOMPARE(future.result().report, QStringLiteral("Step 1: Screenshot taken\nStep 2: Screenshot taken"));
        }
        QVERIFY(QDir(folder.path()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(ActionPlanExecutorTest)
#include "tst_actionplanexecutor.moc"
