// The "not working" report: what it records, and the two auto-fix retries
// it runs over fakes of the stages, the runner and the verifier.

#include "RodazFakes.h"

#include <QtTest>

// Reports a command as not working after it seemed to succeed, and checks what is written down and
// how the two retries go. succeedOnce() first runs a command to its end and clears the collected
// calls, cues and speech, so that what a test then compares comes from the report alone. History
// and memory are kept, which is why the report is found at index 1, after the success. Retry 1
// asks for a repaired script; retry 2 tries a plan first and then another repaired script.
class TestFalseSuccess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void noCommandSinceLaunchOnlyIdles();
    void retries_data();
    void retries();
    void reportOfAnOlderRecordRetriesThatCommand();
    void cancelDuringRetryOneStopsEverything();
    void pillCountsTheRetriesThatHappen();
};

namespace {

// A verified command "open files" with script "ls", then the report.
void succeedOnce(RodazRig &rig)
{
    // Without automatic execution the run, and the retries after the report, would have to wait
    // for an answer.
    rig.state->setScriptExecutionTrust(ScriptExecutionTrust::autoExecute);
    rig.scripts = {"s:ls"};
    rig.runs = {"o:listed"};
    rig.verdicts = {"t"};
    rig.coordinator.handleTranscript(QStringLiteral("open files"));
    rig.settle();
    // Lets the pause after the success pass, so that its phrase is spoken before the lists are
    // cleared and cannot turn up in the results of the report.
    rig.advance(600);
    rig.calls.clear();
    rig.cues.clear();
    rig.spoken.clear();
}

} // namespace

void TestFalseSuccess::noCommandSinceLaunchOnlyIdles()
{
    RodazRig rig;
    // The success is set by hand and no command was run, so the coordinator has nothing it could
    // retry. The report may only take the message away, without records or model calls.
    rig.state->setRodazState(RodazExecutionState::success(QStringLiteral("x")));
    rig.coordinator.handleFalseSuccess(std::nullopt, QStringLiteral("ctx"), QStringLiteral("out"));
    rig.settle();
    QCOMPARE(rig.stateText(), QStringLiteral("idle"));
    QVERIFY(rig.calls.isEmpty());
    QVERIFY(RodazTaskHistory::attempts().isEmpty());
    QVERIFY(RodazMemory::entries().isEmpty());
    QVERIFY(rig.coordinator.failedAttempts().isEmpty());
    QTRY_VERIFY(rig.store.rodazLogs().isEmpty());
}

void TestFalseSuccess::retries_data()
{
    QTest::addColumn<QStringList>("fixes");
    QTest::addColumn<QStringList>("plans");
    QTest::addColumn<QStringList>("runs");
    QTest::addColumn<QStringList>("verdicts");
    QTest::addColumn<QStringList>("planRuns");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("finalState");
    QTest::addColumn<QStringList>("cues");
    QTest::addColumn<QStringList>("spoken");
    // Counts the reported command itself as well as each script that ran and failed or was
    // rejected. Model errors and plans that fail add nothing.
    QTest::addColumn<int>("failedAttempts");

    // The only failed attempt is the reported one. The phrase is "Done", where a first success in
    // a normal run says "All set".
    QTest::newRow("retry 1 verified ends the run")
        << QStringList{"s:xdg-open ~"} << QStringList{} << QStringList{"o:opened"} << QStringList{"t"} << QStringList{}
        << QStringList{"fix", "run xdg-open ~", "verify"} << "success:opened" << QStringList{"success"}
        << QStringList{"Done"} << 1;
    // The same script comes back twice and is run and counted both times: the report plus two
    // rejections make 3.
    QTest::newRow("rejected twice")
        << QStringList{"s:a", "s:a"} << QStringList{"e:no plan"} << QStringList{"o:1", "o:2"} << QStringList{"f:no", "f:still no"}
        << QStringList{} << QStringList{"fix", "run a", "verify", "plan", "fix", "run a", "verify"}
        << "failed:2:Task didn't take effect: still no" << QStringList{"fail"} << QStringList{"That didn't work"} << 3;
    // Retry 1 ends at a model error without running anything. The plan then fails while running,
    // and retry 2 still goes on to a repaired script.
    QTest::newRow("plan fails to run, repaired script then")
        << QStringList{"e:busy", "s:b"} << QStringList{"p"} << QStringList{"o:ok"} << QStringList{"t"}
        << QStringList{"x:stuck"} << QStringList{"fix", "plan", "runplan", "fix", "run b", "verify"} << "success:ok"
        << QStringList{"success"} << QStringList{"Done"} << 1;
    QTest::newRow("plan succeeds")
        << QStringList{"e:busy"} << QStringList{"p"} << QStringList{} << QStringList{} << QStringList{"o:2 steps"}
        << QStringList{"fix", "plan", "runplan"} << "success:2 steps" << QStringList{"success"} << QStringList{"Done"} << 1;
    // The last step ended at the model, not at a script, so there is speech but no fail cue, as in
    // a normal run.
    QTest::newRow("no repaired script in retry 2")
        << QStringList{"e:busy", "e:down"} << QStringList{"e:no"} << QStringList{} << QStringList{} << QStringList{}
        << QStringList{"fix", "plan", "fix"} << "failed:2:Auto-fix failed: down" << QStringList{}
        << QStringList{"That didn't work"} << 1;
    // A refusal by the check ends the run in retry 1: no plan and no second repair are asked for,
    // and nothing is played or spoken.
    QTest::newRow("dangerous repaired script")
        << QStringList{"d"} << QStringList{} << QStringList{} << QStringList{} << QStringList{} << QStringList{"fix"}
        << "failed:1:This script contains a potentially dangerous command: rm -rf /" << QStringList{} << QStringList{} << 1;
    // The plan holds a dangerous step, so it is made but not run, and a second repaired script
    // follows. The report and two execution errors make 3.
    QTest::newRow("execution error twice")
        << QStringList{"s:a", "s:b"} << QStringList{"pd"} << QStringList{"x:one", "x:two"} << QStringList{}
        << QStringList{} << QStringList{"fix", "run a", "plan", "fix", "run b"}
        << "failed:2:Auto-fix failed after retries: Shell error (exit 1): two" << QStringList{"fail"}
        << QStringList{"That didn't work"} << 3;
}

void TestFalseSuccess::retries()
{
    QFETCH(QStringList, fixes);
    QFETCH(QStringList, plans);
    QFETCH(QStringList, runs);
    QFETCH(QStringList, verdicts);
    QFETCH(QStringList, planRuns);
    QFETCH(QStringList, calls);
    QFETCH(QString, finalState);
    QFETCH(QStringList, cues);
    QFETCH(QStringList, spoken);
    QFETCH(int, failedAttempts);

    RodazRig rig;
    succeedOnce(rig);
    rig.fixes = fixes;
    rig.plans = plans;
    rig.runs = runs;
    rig.verdicts = verdicts;
    rig.planRuns = planRuns;
    rig.coordinator.handleFalseSuccess(std::nullopt, QStringLiteral("--- OS Context ---\nreported\n"), QStringLiteral("listed"));
    rig.settle();
    rig.advance(100);

    QCOMPARE(rig.calls, calls);
    QCOMPARE(rig.stateText(), finalState);
    QCOMPARE(rig.cues, cues);
    QCOMPARE(rig.spoken, spoken);
    QCOMPARE(rig.coordinator.failedAttempts().size(), failedAttempts);
    // The reported command comes first in the list, with an error text saying that it ran without
    // error and still did not work.
    QVERIFY(rig.coordinator.failedAttempts().first().error.startsWith(QLatin1String("FALSE SUCCESS: Script ran without error")));

    const auto history = RodazTaskHistory::attempts();
    QVERIFY(history.size() >= 2);
    // Index 0 is the success from succeedOnce() and index 1 the report about it; results of the
    // retries come after that.
    const RodazTaskAttempt &report = history.at(1);
    QCOMPARE(report.model, QStringLiteral("false-positive"));
    QCOMPARE(report.script, QStringLiteral("ls"));
    QCOMPARE(report.osContext, QStringLiteral("--- OS Context ---\nreported\n"));
    QCOMPARE(*report.error, QStringLiteral("User reported: task appeared successful but did not actually work. Output was: listed"));
    QTRY_VERIFY(!rig.store.rodazLogs().isEmpty());
    // The store also holds records of ordinary attempts, so the loop looks for one that carries
    // both the flag and the model name of a report.
    bool reported = false;
    for (const RodazLog &log : rig.store.rodazLogs())
        reported = reported || (log.wasUserReported && log.model == QLatin1String("user-report"));
    QVERIFY(reported);
}

void TestFalseSuccess::reportOfAnOlderRecordRetriesThatCommand()
{
    RodazRig rig;
    succeedOnce(rig);
    rig.fixes = {"s:pactl set-sink-mute 0 1"};
    rig.runs = {"o:muted"};
    rig.verdicts = {"t"};
    // The last command of this session was "open files" with "ls", but the report names another
    // one. From here on that command has to be used for the repair, the history and the memory.
    rig.coordinator.handleFalseSuccess(std::nullopt, QStringLiteral("ctx"), QStringLiteral("done"),
                                       RodazCoordinator::ReportedCommand{QStringLiteral("mute"), QStringLiteral("amixer"),
                                                                         QStringLiteral("shellScript")});
    rig.settle();
    QCOMPARE(rig.stateText(), QStringLiteral("success:muted"));
    QCOMPARE(rig.coordinator.failedAttempts().first().script, QStringLiteral("amixer"));
    const auto history = RodazTaskHistory::attempts();
    QCOMPARE(history.at(1).userIntent, QStringLiteral("mute"));
    QCOMPARE(history.at(1).script, QStringLiteral("amixer"));
    // The success of the retry is filed under the reported command too, not under the last one
    // spoken.
    QCOMPARE(history.last().userIntent, QStringLiteral("mute"));
    QCOMPARE(RodazMemory::entries().last().userIntent, QStringLiteral("mute"));
}

void TestFalseSuccess::cancelDuringRetryOneStopsEverything()
{
    RodazRig rig;
    succeedOnce(rig);
    // Holds the first request for a repaired script open, so that the cancel falls inside retry 1.
    // A single "fix" in the calls then shows that retry 2 did not start.
    rig.fixes = {"wait"};
    rig.coordinator.handleFalseSuccess(std::nullopt, QStringLiteral("ctx"), QStringLiteral("x"));
    rig.settle();
    rig.coordinator.cancelPipeline();
    rig.settle();
    rig.advance(10000);
    QCOMPARE(rig.calls, QStringList{"fix"});
    QCOMPARE(rig.stateText(), QStringLiteral("idle"));
    QVERIFY(rig.cues.isEmpty() && rig.spoken.isEmpty());
}

// After a report there are two tries, not five.
void TestFalseSuccess::pillCountsTheRetriesThatHappen()
{
    RodazRig rig;
    succeedOnce(rig);
    rig.fixes = {"s:again"};
    // The script does not finish, so the pill can be read while retry 1 is executing.
    rig.runs = {"hang"};
    rig.coordinator.handleFalseSuccess(std::nullopt, QStringLiteral("ctx"), QStringLiteral("x"));
    rig.settle();
    // Attempt 1 of 2: the total has to come from the report's own retries and not from the five
    // attempts of a normal run.
    QCOMPARE(rig.pill.state(), StatusPill::PillState::rodazExecuting(1, 2));
    rig.coordinator.cancelPipeline();
}

QTEST_MAIN(TestFalseSuccess)
#include "tst_falsesuccess.moc"
