// The Rodaz coordinator and its run pipeline over fakes of the model
// clients, script runner, verifier, sound, speech and a hand-moved clock:
// attempts and escalation, final states, cues, phrases, records, log lines,
// approval and cancellation.

#include "RodazFakes.h"
#include "Services/AI/ScriptSafetyCheck.h"
#include "Services/Rodaz/ActionPlanExecutor.h"

#include <QtTest>

using Pill = StatusPill::PillState;

// Drives one coordinator through whole commands and compares what comes out at every edge: the
// calls made to the fakes, the final state, cues, speech, history, stored records and log. Each
// test builds its own RodazRig, queues the answers its fakes will give, hands in a transcript,
// then calls settle() to let the run go as far as it can and advance() to move the clock by hand.
// The order matters: answers must be queued before the transcript, and nothing that waits on the
// rig's clock happens until advance() is called. Tests of waiting and cancelling use an approval
// gate or a fake that never answers to hold the run at a chosen stage.
class TestCoordinator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs a slot with its rows by name: scenarios_data() fills the table, then
    // scenarios() is called once for each row. Renaming one of a pair without the other leaves the
    // test without its data.
    void scenarios_data();
    void scenarios();
    void planStopsWhenTheKeyboardIsNotTheUsers_data();
    void planStopsWhenTheKeyboardIsNotTheUsers();
    void whatTheUserSees_data();
    void whatTheUserSees();
    void approvalWaitsForTheUser();
    void refusedApprovalEndsQuietly();
    void escapeDuringApproval();
    void secondCommandDuringApproval();
    void escapeDuringExecutionStopsTheScript();
    void escapeDuringVerification();
    void escapeDuringSuccessPauseSpeaksNothing();
    void leavingRodazCancelsTheRun_data();
    void leavingRodazCancelsTheRun();
    void otherModeChangesLeaveTheRunAlone();
    void idleTimersBelongToTheirRun();
    void emptyCommandLeavesTheRunAlone();
    void noStateDoesNothing();
    void panelAndPillFollowTheRun();
    void uncheckableScriptIsAskedAbout_data();
    void uncheckableScriptIsAskedAbout();
    void longScriptIsCheckedOffTheMainThread();
};

void TestCoordinator::scenarios_data()
{
    // The first six columns are queues of fake answers, used up in order, and the rest are
    // expectations. In a queue "s:" carries a script, "e:" a model error, "o:" output, "x:" an
    // execution error, "t" a verified result and "f:" a rejection with its reason. Attempts 1 to 3
    // draw from scripts, attempts 4 and 5 from fixes.
    QTest::addColumn<QStringList>("scripts");
    QTest::addColumn<QStringList>("fixes");
    QTest::addColumn<QStringList>("plans");
    QTest::addColumn<QStringList>("runs");
    QTest::addColumn<QStringList>("verdicts");
    QTest::addColumn<QStringList>("planRuns");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("finalState");
    QTest::addColumn<QStringList>("cues");
    QTest::addColumn<QStringList>("spoken");
    QTest::addColumn<QStringList>("history"); // "ok|failed <model>", oldest first
    QTest::addColumn<QStringList>("logLines"); // lines that must appear
    QTest::addColumn<QStringList>("absentLines"); // parts of lines that must not

    // The names must match what the history records hold: a script from attempts 1 to 3 is filed
    // under the first model, a repaired script or a plan under the second.
    const QString groq = QStringLiteral("llama-3.3-70b-versatile");
    const QString opus = QStringLiteral("anthropic/claude-opus-5");

    // The transcript goes in with spaces and a newline around it, and the first log line expects
    // it trimmed. Automatic execution still logs its permission check, but must not set the
    // awaiting state.
    QTest::newRow("first attempt verified")
        << QStringList{"s:ls"} << QStringList{} << QStringList{} << QStringList{"o:files"} << QStringList{"t"} << QStringList{}
        << QStringList{"script 1", "run ls", "verify"} << "success:files" << QStringList{"success"} << QStringList{"All set"}
        << QStringList{"ok " + groq}
        << QStringList{"[Rodaz] runPipeline started for: 'open files'", "[Rodaz] Attempt 1/5 (isAutoFix=0) provider=groq keyEmpty=0",
                       "[Rodaz] Permission check: trust=autoExecute hasCallback=0", "[Rodaz] Auto-execute enabled, skipping permission"}
        << QStringList{"Setting awaitingPermission"};

    // Model errors leave no history, so five attempts end in a single "ok" record. The log counts
    // repairs separately: overall attempt 5 is "auto-fix (attempt 2)". No plan is asked for here,
    // since no script has run and failed; the rows that do expect a plan all have such a failure
    // before attempt 5.
    QTest::newRow("model errors at 1-4, attempt 5 asks for a repaired script")
        << QStringList{"e:down", "e:down", "e:down"} << QStringList{"e:busy", "s:ls"} << QStringList{} << QStringList{"o:ok"}
        << QStringList{"t"} << QStringList{}
        << QStringList{"script 1", "script 2", "script 3", "fix", "fix", "run ls", "verify"} << "success:ok"
        << QStringList{"success"} << QStringList{"All set"} << QStringList{"ok " + opus}
        << QStringList{"[Rodaz] LLM error on attempt 1, will retry: down", "[Rodaz] LLM error on attempt 4, will retry: busy",
                       "[Rodaz] Escalating to Claude Opus auto-fix (attempt 2)"}
        << QStringList{"Attempting multi-step action plan"};

    // With no script ever run, the run ends with speech but no sound and no history. Only errors
    // with an attempt left say "will retry", so the last one must not.
    QTest::newRow("model error at 5 ends without a cue")
        << QStringList{"e:a", "e:b", "e:c"} << QStringList{"e:d", "e:final"} << QStringList{} << QStringList{} << QStringList{}
        << QStringList{} << QStringList{"script 1", "script 2", "script 3", "fix", "fix"} << "failed:5:LLM error: final"
        << QStringList{} << QStringList{"That didn't work"} << QStringList{} << QStringList{}
        << QStringList{"will retry: final"};

    // Two model errors use up attempts 1 and 2, so the first script to run is already attempt 3.
    // Its failure is recorded under the first model, and both the attempt line and the escalation
    // line are logged before the repair model takes over.
    QTest::newRow("execution error at 3 escalates")
        << QStringList{"e:a", "e:b", "s:bad"} << QStringList{"s:good"} << QStringList{} << QStringList{"x:boom", "o:fine"}
        << QStringList{"t"} << QStringList{}
        << QStringList{"script 1", "script 2", "script 3", "run bad", "fix", "run good", "verify"} << "success:fine"
        << QStringList{"success"} << QStringList{"All set"} << QStringList{"failed " + groq, "ok " + opus}
        << QStringList{"[Rodaz] Attempt 3 failed: Shell error (exit 1): boom",
                       "[Rodaz] Normal retries exhausted. Escalating to auto-fix with Claude Opus..."}
        << QStringList{};

    // The script ran without error here and it was the verifier that said no. That path has its
    // own log line and must not write the two that an execution error at attempt 3 writes, though
    // the next attempt goes to the repair model just the same.
    QTest::newRow("rejection at 3 writes neither escalation line")
        << QStringList{"e:a", "e:b", "s:x"} << QStringList{"s:y"} << QStringList{} << QStringList{"o:1", "o:2"}
        << QStringList{"f:nothing", "t"} << QStringList{}
        << QStringList{"script 1", "script 2", "script 3", "run x", "verify", "fix", "run y", "verify"} << "success:2"
        << QStringList{"success"} << QStringList{"All set"} << QStringList{"failed " + groq, "ok " + opus}
        << QStringList{"[Rodaz] Verification failed on attempt 3: nothing"}
        << QStringList{"Normal retries exhausted", "Attempt 3 failed"};

    // A plan that fails while running does not use up attempt 5: a repaired script is still asked
    // for and run. The failed plan adds no history, so there are five records for five scripts.
    // The last rejection gives the final message, with the fail cue.
    QTest::newRow("rejection at 5 after a plan that could not run")
        << QStringList{"s:a", "s:b", "s:c"} << QStringList{"s:d", "s:e"} << QStringList{"p"}
        << QStringList{"x:1", "x:2", "x:3", "x:4", "o:printed"} << QStringList{"f:still closed"} << QStringList{"x:stuck"}
        << QStringList{"script 1", "run a", "script 2", "run b", "script 3", "run c", "fix", "run d", "plan", "runplan", "fix",
                       "run e", "verify"}
        << "failed:5:Task didn't take effect: still closed" << QStringList{"fail"} << QStringList{"That didn't work"}
        << QStringList{"failed " + groq, "failed " + groq, "failed " + groq, "failed " + opus, "failed " + opus}
        << QStringList{"[Rodaz] Attempting multi-step action plan...", "[Rodaz] Action plan failed: stuck",
                       "[Rodaz] Verification failed on attempt 5: still closed"}
        << QStringList{};

    // One failed script at attempt 1 is enough to make attempt 5 try a plan. A plan that succeeds
    // ends the run without a verify call, says "Done" instead of "All set", and is filed as a
    // success of the repair model.
    QTest::newRow("plan success at 5 speaks Done")
        << QStringList{"s:a", "e:x", "e:y"} << QStringList{"e:z"} << QStringList{"p"} << QStringList{"x:1"}
        << QStringList{} << QStringList{"o:2 steps"}
        << QStringList{"script 1", "run a", "script 2", "script 3", "fix", "plan", "runplan"} << "success:2 steps"
        << QStringList{"success"} << QStringList{"Done"} << QStringList{"failed " + groq, "ok " + opus} << QStringList{}
        << QStringList{};

    // A refusal, "r:", differs from a plan failure, "x:". It ends the run on the spot, so the
    // queued "s:never" is not asked for, and there is no cue, no speech and no history beyond the
    // first script's. The log says "stopped", not "failed".
    QTest::newRow("plan refused before acting in the wrong window ends the run")
        << QStringList{"s:a", "e:x", "e:y"} << QStringList{"e:z", "s:never"} << QStringList{"p"} << QStringList{"x:1"}
        << QStringList{} << QStringList{"r:The click would land on Orvel's own window"}
        << QStringList{"script 1", "run a", "script 2", "script 3", "fix", "plan", "runplan"}
        << "failed:5:The click would land on Orvel's own window" << QStringList{} << QStringList{}
        << QStringList{"failed " + groq}
        << QStringList{"[Rodaz] Action plan stopped: The click would land on Orvel's own window"}
        << QStringList{"Action plan failed"};

    // The plan is checked before it is run, so "plan" appears in the calls without "runplan".
    // Unlike a dangerous script, a dangerous plan does not end the run: attempt 5 goes on to a
    // repaired script, which succeeds.
    QTest::newRow("dangerous plan step refuses the plan")
        << QStringList{"s:a", "s:b", "s:c"} << QStringList{"s:d", "s:e"} << QStringList{"pd"}
        << QStringList{"x:1", "x:2", "x:3", "x:4", "o:ok"} << QStringList{"t"} << QStringList{}
        << QStringList{"script 1", "run a", "script 2", "run b", "script 3", "run c", "fix", "run d", "plan", "fix", "run e",
                       "verify"}
        << "success:ok" << QStringList{"success"} << QStringList{"All set"}
        << QStringList{"failed " + groq, "failed " + groq, "failed " + groq, "failed " + opus, "ok " + opus}
        << QStringList{"[Rodaz] Action plan failed: This script contains a potentially dangerous command: rm -rf /"}
        << QStringList{};

    // Here the command is split over several typing steps. The check has to look at the steps
    // together, because the message names the whole command, and the run then goes on as in the
    // row above.
    QTest::newRow("command typed over several steps refuses the plan")
        << QStringList{"s:a", "s:b", "s:c"} << QStringList{"s:d", "s:e"} << QStringList{"ps"}
        << QStringList{"x:1", "x:2", "x:3", "x:4", "o:ok"} << QStringList{"t"} << QStringList{}
        << QStringList{"script 1", "run a", "script 2", "run b", "script 3", "run c", "fix", "run d", "plan", "fix", "run e",
                       "verify"}
        << "success:ok" << QStringList{"success"} << QStringList{"All set"}
        << QStringList{"failed " + groq, "failed " + groq, "failed " + groq, "failed " + opus, "ok " + opus}
        << QStringList{"[Rodaz] Action plan failed: This script contains a potentially dangerous command: rm -rf ~"}
        << QStringList{};

    // The check comes before the permission stage, which is why "Permission check" must be missing
    // from the log. The run ends at attempt 1 with no retry, cue, speech or history, although
    // scenarios() still expects one memory entry for it.
    QTest::newRow("dangerous script ends at once")
        << QStringList{"d"} << QStringList{} << QStringList{} << QStringList{} << QStringList{} << QStringList{}
        << QStringList{"script 1"} << "failed:1:This script contains a potentially dangerous command: rm -rf /"
        << QStringList{} << QStringList{} << QStringList{} << QStringList{} << QStringList{"Permission check"};

    // Each of the five scripts fails by itself, and the plan model gives no plan in between. The
    // final message wraps the last error only, "last", and not the four before it.
    QTest::newRow("execution errors at every attempt")
        << QStringList{"s:a", "s:b", "s:c"} << QStringList{"s:d", "s:e"} << QStringList{"e:no plan"}
        << QStringList{"x:1", "x:2", "x:3", "x:4", "x:last"} << QStringList{} << QStringList{}
        << QStringList{"script 1", "run a", "script 2", "run b", "script 3", "run c", "fix", "run d", "plan", "fix", "run e"}
        << "failed:5:Failed after 5 attempts (including auto-fix). Last error: Shell error (exit 1): last"
        << QStringList{"fail"} << QStringList{"That didn't work"}
        << QStringList{"failed " + groq, "failed " + groq, "failed " + groq, "failed " + opus, "failed " + opus}
        << QStringList{"[Rodaz] Action plan failed: no plan"} << QStringList{};
}

void TestCoordinator::scenarios()
{
    QFETCH(QStringList, scripts);
    QFETCH(QStringList, fixes);
    QFETCH(QStringList, plans);
    QFETCH(QStringList, runs);
    QFETCH(QStringList, verdicts);
    QFETCH(QStringList, planRuns);
    QFETCH(QStringList, calls);
    QFETCH(QString, finalState);
    QFETCH(QStringList, cues);
    QFETCH(QStringList, spoken);
    QFETCH(QStringList, history);
    QFETCH(QStringList, logLines);
    QFETCH(QStringList, absentLines);

    // A fresh rig for each row, so that queues, clock and collected output start anew.
    RodazRig rig;
    rig.state->setScriptExecutionTrust(ScriptExecutionTrust::autoExecute);
    rig.scripts = scripts;
    rig.fixes = fixes;
    rig.plans = plans;
    rig.runs = runs;
    rig.verdicts = verdicts;
    rig.planRuns = planRuns;
    QStringList states;
    // Collects every state the run passes through, not just the last, so that the check further
    // down can show that approval was not asked for even for a moment.
    connect(rig.state, &AppState::rodazStateChanged, this, [&] { states.append(rig.stateText()); });

    rig.coordinator.handleTranscript(QStringLiteral("  open files \n"));
    rig.settle();
    rig.advance(600); // the pause after a success
    rig.settle();

    // The whole list is compared, so an extra call, a missing one or a change of order fails the
    // row, even when the final state is right.
    QCOMPARE(rig.calls, calls);
    QCOMPARE(rig.stateText(), finalState);
    QCOMPARE(rig.cues, cues);
    QCOMPARE(rig.spoken, spoken);
    QCOMPARE(rig.historyModels(), history);
    // The order of attempts is already checked through historyModels(). The stored records are
    // compared with a sorted copy, so this check says which records exist and not when they were
    // written.
    QStringList expectedRecords = history;
    expectedRecords.sort();
    QCOMPARE(rig.logRecords(), expectedRecords);
    for (const QString &line : logLines)
        QVERIFY2(rig.log.contains(line), qPrintable(line + QStringLiteral("\n--- log ---\n") + rig.log.lines().join(u'\n')));
    for (const QString &part : absentLines)
        QVERIFY2(rig.log.matching(part).isEmpty(), qPrintable(part));
    for (const QString &s : states)
        QVERIFY2(!s.startsWith(QLatin1String("awaiting")), "automatic execution asked for approval");

    // The end state goes back to idle after its delay.
    if (finalState.startsWith(QLatin1String("success")) || finalState.startsWith(QLatin1String("failed"))) {
        // Together with the 600 ms above this puts the clock at 6600 ms after the run settled,
        // past the time the end state stays on show.
        rig.advance(6000);
        QCOMPARE(rig.stateText(), QStringLiteral("idle"));
    }
    // A failure is remembered with its error; a success with its script.
    const auto memory = RodazMemory::entries();
    // A run leaves one entry however many attempts it took: the row with five execution errors has
    // five history records but a single memory entry.
    QCOMPARE(memory.size(), 1);
    QCOMPARE(memory.first().succeeded, finalState.startsWith(QLatin1String("success")));
}

void TestCoordinator::planStopsWhenTheKeyboardIsNotTheUsers_data()
{
    QTest::addColumn<bool>("focusArrives");
    QTest::newRow("keyboard back in the user's window") << true;
    QTest::newRow("keyboard never comes back") << false;
}

// Before a script or plan acts, the keyboard goes back to the window the
// user worked in when the command started. A script runs either way; a plan,
// whose keys would go wherever the keyboard is, runs only once it is there,
// and otherwise ends the run, saying why, with no other script in its place.
void TestCoordinator::planStopsWhenTheKeyboardIsNotTheUsers()
{
    QFETCH(bool, focusArrives);
    RodazRig rig;
    rig.state->setScriptExecutionTrust(ScriptExecutionTrust::autoExecute);
    // The shortest way to a plan: one script that fails, then model errors up to attempt 4. The
    // "s:never" among the fixes would show up as another "fix" call if a refused plan were
    // followed by a script.
    rig.scripts = {QStringLiteral("s:a"), QStringLiteral("e:x"), QStringLiteral("e:y")};
    rig.fixes = {QStringLiteral("e:z"), QStringLiteral("s:never")};
    rig.plans = {QStringLiteral("p")};
    rig.runs = {QStringLiteral("x:1")};
    rig.planRuns = {QStringLiteral("o:2 steps")};
    QList<quint64> handedTo;
    // Stands in for the desktop: notes which window the keyboard was to go back to and answers at
    // once. The same answer goes to the script and to the plan, so the row with false shows that
    // only the plan minds.
    rig.coordinator.onHandBackDesktop = [&](quint64 window, std::function<void(bool)> ready) {
        handedTo.append(window);
        ready(focusArrives);
    };

    rig.coordinator.handleTranscript(QStringLiteral("note it"));
    rig.settle();
    rig.advance(600);
    rig.settle();

    // Two requests, one before "run a" and one before the plan. Attempts that ended in a model
    // error had nothing to run, so they ask for none.
    QCOMPARE(handedTo, (QList<quint64>{RodazRig::userWindowId, RodazRig::userWindowId}));
    if (focusArrives) {
        QCOMPARE(rig.calls, (QStringList{"script 1", "run a", "script 2", "script 3", "fix", "plan", "runplan"}));
        // The plan runner is also told which window the plan is meant for, and it must be the one
        // the keyboard went back to.
        QCOMPARE(rig.planWindows, QList<quint64>{RodazRig::userWindowId});
        QCOMPARE(rig.stateText(), QStringLiteral("success:2 steps"));
        return;
    }
    // Taken from the executor itself, so that a change of wording there does not break this test.
    const QString refusal = ActionPlanExecutor::focusNotBackRefusal();
    // The same calls as above but for "runplan": the plan was made, yet not started, and no "fix"
    // follows it.
    QCOMPARE(rig.calls, (QStringList{"script 1", "run a", "script 2", "script 3", "fix", "plan"}));
    QCOMPARE(rig.stateText(), QStringLiteral("failed:5:") + refusal);
    // The pill carries the full reason as well as a short line of its own for this kind of stop,
    // so both are compared.
    QCOMPARE(rig.pill.state(), Pill::rodazFailed(refusal, QStringLiteral("Stopped before acting in the wrong window")));
    QCOMPARE(rig.cues, QStringList());
    QCOMPARE(rig.spoken, QStringList());
}

void TestCoordinator::whatTheUserSees_data()
{
    QTest::addColumn<QStringList>("scripts");
    QTest::addColumn<QStringList>("runs");
    QTest::addColumn<QStringList>("verdicts");
    QTest::addColumn<bool>("confirm");
    // Expected values are built with the pill's own factory functions, and the comparison covers
    // the whole state, texts included, not only its kind.
    QTest::addColumn<Pill>("pill");         // at the end
    QTest::addColumn<QStringList>("panel"); // status:subtitle of each step at the end

    const QString done = QStringLiteral("completed:");
    // The five steps keep their places through a run; only status, subtitle and the skipped flag
    // change. Every row therefore lists all five, those not reached as "pending".
    QTest::newRow("verified")
        << QStringList{"s:ls"} << QStringList{"o:x"} << QStringList{"t"} << false << Pill::rodazSuccess("x")
        << QStringList{done + "Understanding your request", done + "Breaking down into subtasks",
                       done + "Creating automation script", done + "Running the script",
                       done + "Check command was successful"};
    // The verdict "s" stands for a check that was skipped. The run still counts as a success, but
    // the last step is marked as skipped and its subtitle gives the reason.
    QTest::newRow("verification skipped without a key")
        << QStringList{"s:ls"} << QStringList{"o:x"} << QStringList{"s"} << false << Pill::rodazSuccess("x")
        << QStringList{done + "Understanding your request", done + "Breaking down into subtasks",
                       done + "Creating automation script", done + "Running the script",
                       "completed, skipped:No OpenRouter key — skipped"};
    // The expected message comes from the checker, so the row follows its wording. The result is
    // dereferenced directly, so the command used here has to stay one that the checker refuses.
    QTest::newRow("refused by the safety check at once")
        << QStringList{"d"} << QStringList{} << QStringList{} << false
        << Pill::rodazFailed(ScriptSafetyCheck::check(QStringLiteral("rm -rf / --no-preserve-root"))->message(),
                             "Blocked by the safety check")
        << QStringList{done + "Understanding your request", done + "Breaking down into subtasks",
                       "failed:Creating automation script", "pending:Running the script",
                       "pending:Check command was successful"};
    // The third step covers both writing the script and waiting for approval; only its subtitle
    // changes. The runs and verdicts stay empty because nothing may reach the runner yet; the test
    // fills them once it has compared the panel.
    QTest::newRow("waiting for the user")
        << QStringList{"s:ls"} << QStringList{} << QStringList{} << true << Pill::rodazAwaitingApproval()
        << QStringList{done + "Understanding your request", done + "Breaking down into subtasks",
                       "inProgress:Waiting for your approval", "pending:Running the script",
                       "pending:Check command was successful"};
}

// The pill and the panel say what really happened: a check the verifier
// could not make is not a green tick, a refusal is not the end of all the
// retries, and a run that waits for the user says so.
void TestCoordinator::whatTheUserSees()
{
    QFETCH(QStringList, scripts);
    QFETCH(QStringList, runs);
    QFETCH(QStringList, verdicts);
    QFETCH(bool, confirm);
    QFETCH(Pill, pill);
    QFETCH(QStringList, panel);

    RodazRig rig;
    // The gate collects approval requests in rig.approvals and leaves the run waiting until the
    // test calls one of them with true or false.
    if (confirm)
        rig.installGate();
    else
        rig.state->setScriptExecutionTrust(ScriptExecutionTrust::autoExecute);
    rig.scripts = scripts;
    rig.runs = runs;
    rig.verdicts = verdicts;
    rig.coordinator.handleTranscript(QStringLiteral("list"));
    rig.settle();
    rig.advance(600);

    QCOMPARE(rig.pill.state(), pill);
    // Indexed by the numeric value of the step's status, so the names must stand in the order of
    // the RodazTaskStepStatus enumerators. A value added to the enum needs its name at the same
    // place here.
    static const QStringList names{"pending", "inProgress", "completed", "failed"};
    QStringList shown;
    for (const RodazTaskStep &step : rig.panel.taskPlan()->steps())
        shown.append(names.at(int(step.status)) + (step.skipped ? QStringLiteral(", skipped:") : QStringLiteral(":"))
                     + step.subtitle);
    QCOMPARE(shown, panel);

    if (confirm) {
        // Approved: the panel's step reads as before and the pill counts
        // the attempt.
        rig.runs = {"o:x"};
        rig.verdicts = {"t"};
        // Answering true continues the same run from where it stopped, so the answers queued just
        // above are used now and no new script is asked for.
        rig.approvals.first()(true);
        rig.settle();
        // Index 2 is the step that read "Waiting for your approval" a moment ago. The wait must
        // not leave its text behind.
        QCOMPARE(rig.panel.taskPlan()->steps().at(2).subtitle, QStringLiteral("Creating automation script"));
        QCOMPARE(rig.pill.state().kind, StatusPill::PillState::Kind::rodazSuccess);
    }
}

void TestCoordinator::approvalWaitsForTheUser()
{
    RodazRig rig;
    rig.installGate();
    rig.scripts = {"s:ls"};
    rig.runs = {"o:done"};
    rig.verdicts = {"t"};
    rig.coordinator.handleTranscript(QStringLiteral("list"));
    rig.settle();
    // One request for one script, with the explanation carried in the state so that it can be
    // shown beside the question.
    QCOMPARE(rig.approvals.size(), 1);
    QCOMPARE(rig.stateText(), QStringLiteral("awaiting:Explained."));
    QVERIFY(!rig.calls.contains(QStringLiteral("run ls")));
    rig.approvals.first()(true);
    // Only one run is queued and only one "run ls" is expected below, so an answer that counted
    // twice would show up in the calls.
    rig.approvals.first()(true); // a second answer does nothing
    rig.settle();
    rig.advance(600);
    QCOMPARE(rig.calls, (QStringList{"script 1", "run ls", "verify"}));
    QCOMPARE(rig.stateText(), QStringLiteral("success:done"));
    QVERIFY(rig.log.contains(QStringLiteral("[Rodaz] User responded: shouldExecute=1")));
}

void TestCoordinator::refusedApprovalEndsQuietly()
{
    RodazRig rig;
    rig.installGate();
    rig.scripts = {"s:ls"};
    rig.coordinator.handleTranscript(QStringLiteral("list"));
    rig.settle();
    // Puts a visible pill in place first; otherwise the check that it goes back to idle could pass
    // without anything having been hidden.
    rig.pill.show(StatusPill::PillState::rodazThinking());
    rig.approvals.first()(false);
    rig.settle();
    // Far beyond the pauses and delays these tests rely on, so a timer left over from the run
    // would have fired before the checks.
    rig.advance(10000);
    QCOMPARE(rig.stateText(), QStringLiteral("idle"));
    // The fade runs in real time and not on the rig's clock, so this polls while events are
    // processed instead of comparing once.
    QTRY_COMPARE(rig.pill.state().kind, StatusPill::PillState::Kind::idle); // after the fade-out
    QTRY_VERIFY(!rig.panel.taskPlan()->isVisible());
    QVERIFY(rig.cues.isEmpty() && rig.spoken.isEmpty());
    // A script the user turned down never ran, so it must not count as an attempt that later runs
    // could learn from.
    QVERIFY(RodazTaskHistory::attempts().isEmpty());
}

void TestCoordinator::escapeDuringApproval()
{
    RodazRig rig;
    rig.installGate();
    rig.scripts = {"s:ls"};
    rig.coordinator.handleTranscript(QStringLiteral("list"));
    rig.settle();
    QCOMPARE(rig.approvals.size(), 1);
    // Cancelling comes before the answer on purpose. The callback is still held by the test, as a
    // card on screen would hold it, and calling it with true must not start the script.
    rig.coordinator.cancelPipeline();
    rig.approvals.first()(true); // the card's late answer is ignored
    rig.settle();
    rig.advance(10000);
    QCOMPARE(rig.stateText(), QStringLiteral("idle"));
    QCOMPARE(rig.calls, QStringList{"script 1"});
    QVERIFY(rig.cues.isEmpty() && rig.spoken.isEmpty());
    // A cancelled run is neither a success nor a failure, so unlike a refused script it leaves no
    // memory entry.
    QVERIFY(RodazMemory::entries().isEmpty());
}

void TestCoordinator::secondCommandDuringApproval()
{
    RodazRig rig;
    rig.installGate();
    rig.scripts = {"s:first", "s:second"};
    rig.runs = {"o:2"};
    rig.verdicts = {"t"};
    rig.coordinator.handleTranscript(QStringLiteral("one"));
    rig.settle();
    rig.coordinator.handleTranscript(QStringLiteral("two"));
    rig.settle();
    QCOMPARE(rig.approvals.size(), 2);
    // The first callback belongs to the run that the second command replaced. If it were taken as
    // an answer to the current question, "second" would run without having been approved.
    rig.approvals.first()(true); // the old run is gone
    rig.settle();
    QCOMPARE(rig.stateText(), QStringLiteral("awaiting:Explained."));
    QCOMPARE(rig.state->rodazState().script, QStringLiteral("second"));
    rig.approvals.last()(true);
    rig.settle();
    rig.advance(600);
    // "script 1" appears twice because each run counts its attempts from 1. Only the second script
    // is run and verified.
    QCOMPARE(rig.calls, (QStringList{"script 1", "script 1", "run second", "verify"}));
    QCOMPARE(rig.stateText(), QStringLiteral("success:2"));
    // The replaced command leaves nothing behind; the one entry belongs to "two".
    QCOMPARE(RodazMemory::entries().size(), 1);
    QCOMPARE(RodazMemory::entries().first().userIntent, QStringLiteral("two"));
}

void TestCoordinator::escapeDuringExecutionStopsTheScript()
{
    RodazRig rig;
    rig.state->setScriptExecutionTrust(ScriptExecutionTrust::autoExecute);
    rig.scripts = {"s:sleep 100"};
    // "hang" gives a run that does not finish by itself and can be reached through rig.hanging,
    // which keeps the state at "executing:1" until the test acts.
    rig.runs = {"hang"};
    rig.coordinator.handleTranscript(QStringLiteral("wait"));
    rig.settle();
    QCOMPARE(rig.stateText(), QStringLiteral("executing:1"));
    rig.coordinator.cancelPipeline();
    rig.settle();
    // It is not enough for the coordinator to stop listening: the cancel has to reach the runner's
    // own future, or the script would go on in the background.
    QVERIFY(rig.hanging->isCanceled());
    // A result that arrives after the cancel. It must not wake the run: no verify call, no cue, no
    // speech and no history may follow from it.
    rig.hanging->addResult(ScriptExecutionResult{QStringLiteral("late"), std::nullopt});
    rig.hanging->finish();
    rig.settle();
    rig.advance(10000);
    QCOMPARE(rig.stateText(), QStringLiteral("idle"));
    QVERIFY(!rig.calls.contains(QStringLiteral("verify")));
    QVERIFY(rig.cues.isEmpty() && rig.spoken.isEmpty());
    QVERIFY(RodazTaskHistory::attempts().isEmpty());
}

void TestCoordinator::escapeDuringVerification()
{
    RodazRig rig;
    rig.state->setScriptExecutionTrust(ScriptExecutionTrust::autoExecute);
    rig.scripts = {"s:ls"};
    rig.runs = {"o:x"};
    // "wait" keeps the verifier from answering. The script has already run by then, yet nothing is
    // recorded, since whether the attempt counts as "ok" or "failed" depends on the verdict.
    rig.verdicts = {"wait"};
    rig.coordinator.handleTranscript(QStringLiteral("list"));
    rig.settle();
    QCOMPARE(rig.calls.last(), QStringLiteral("verify"));
    rig.coordinator.cancelPipeline();
    rig.settle();
    rig.advance(10000);
    QCOMPARE(rig.stateText(), QStringLiteral("idle"));
    QVERIFY(rig.cues.isEmpty() && rig.spoken.isEmpty());
    QVERIFY(RodazMemory::entries().isEmpty());
    QVERIFY(rig.store.rodazLogs().isEmpty());
}

void TestCoordinator::escapeDuringSuccessPauseSpeaksNothing()
{
    RodazRig rig;
    rig.state->setScriptExecutionTrust(ScriptExecutionTrust::autoExecute);
    rig.scripts = {"s:ls"};
    rig.runs = {"o:x"};
    rig.verdicts = {"t"};
    rig.coordinator.handleTranscript(QStringLiteral("list"));
    rig.settle();
    // Success is shown at once, while the phrase waits for the pause that follows. The clock has
    // not moved yet, so the cancel falls between the two.
    QCOMPARE(rig.stateText(), QStringLiteral("success:x"));
    rig.coordinator.cancelPipeline();
    // Longer than the 600 ms the other tests allow for the pause, so a phrase that was still due
    // would have been spoken by now.
    rig.advance(1000);
    QVERIFY(rig.spoken.isEmpty());
    QCOMPARE(rig.stateText(), QStringLiteral("idle"));
}

void TestCoordinator::leavingRodazCancelsTheRun_data()
{
    // The stage decides which fake holds the run, and the mode is the raw value of an AppMode,
    // turned back into the enum in the test. A name that is not such a value cannot be used in a
    // row.
    QTest::addColumn<QString>("stage");
    QTest::addColumn<QString>("mode");
    QTest::newRow("approval, to dictation") << "approval" << "dictation";
    QTest::newRow("script running, to LLM") << "running" << "command";
    QTest::newRow("verifying, to dictation") << "verifying" << "dictation";
}

// Whoever changes the mode, leaving Rodaz is a cancel: the script stops, a
// waiting approval is refused, nothing more is recorded, played or spoken.
void TestCoordinator::leavingRodazCancelsTheRun()
{
    QFETCH(QString, stage);
    QFETCH(QString, mode);
    RodazRig rig;
    // Leaving can only be seen from inside, so the mode has to be set to Rodaz before the command
    // starts.
    rig.state->setAppMode(AppMode::rodaz);
    if (stage == QLatin1String("approval"))
        rig.installGate();
    else
        rig.state->setScriptExecutionTrust(ScriptExecutionTrust::autoExecute);
    rig.scripts = {"s:sleep 100"};
    // Only the "running" row hangs in the script. In the "verifying" row the script returns and
    // the "wait" verdict holds the run; in the "approval" row neither answer is reached.
    rig.runs = {stage == QLatin1String("running") ? "hang" : "o:x"};
    rig.verdicts = {"wait"};
    rig.coordinator.handleTranscript(QStringLiteral("wait"));
    rig.settle();
    QVERIFY(rig.coordinator.isRunning());

    // Nobody calls cancelPipeline() here. The change of mode alone has to end the run.
    rig.state->setAppMode(*fromRawValue<AppMode>(mode));
    if (!rig.approvals.isEmpty())
        rig.approvals.first()(true); // a late answer is ignored
    if (rig.hanging) {
        QVERIFY(rig.hanging->isCanceled());
        rig.hanging->addResult(ScriptExecutionResult{QStringLiteral("late"), std::nullopt});
        rig.hanging->finish();
    }
    rig.settle();
    rig.advance(10000);

    QVERIFY(!rig.coordinator.isRunning());
    QCOMPARE(rig.stateText(), QStringLiteral("idle"));
    QVERIFY(rig.log.contains(QStringLiteral("[Rodaz] Pipeline cancelled by user")));
    // Only the approval row demands that the script was not run. In the other two it had started
    // before the mode changed, so the second half lets them pass.
    QVERIFY(!rig.calls.contains(QStringLiteral("run sleep 100")) || stage != QLatin1String("approval"));
    QVERIFY(rig.cues.isEmpty() && rig.spoken.isEmpty());
    QVERIFY(RodazMemory::entries().isEmpty());
    QVERIFY(RodazTaskHistory::attempts().isEmpty());
    QVERIFY(rig.store.rodazLogs().isEmpty());
    QTRY_COMPARE(rig.pill.state(), StatusPill::PillState::idle());
}

// A re-run from the history page may go on in another mode; only leaving
// Rodaz ends a run, and a run that has ended is not touched.
void TestCoordinator::otherModeChangesLeaveTheRunAlone()
{
    RodazRig rig;
    rig.installGate();
    rig.scripts = {"s:ls"};
    // The run starts outside Rodaz, so the change to command below goes between two other modes
    // and is not a leaving.
    rig.state->setAppMode(AppMode::dictation);
    rig.coordinator.handleTranscript(QStringLiteral("list"));
    rig.settle();
    rig.state->setAppMode(AppMode::command);
    QVERIFY(rig.coordinator.isRunning());
    QCOMPARE(rig.stateText(), QStringLiteral("awaiting:Explained."));
    rig.approvals.first()(false);
    rig.settle();
    QVERIFY(!rig.coordinator.isRunning());
    // Now Rodaz is entered and left with no run going on. The log must stay without a cancel line,
    // which shows that a finished run is not cancelled again.
    rig.state->setAppMode(AppMode::rodaz);
    rig.state->setAppMode(AppMode::dictation);
    QVERIFY(!rig.log.contains(QStringLiteral("[Rodaz] Pipeline cancelled by user")));
}

void TestCoordinator::idleTimersBelongToTheirRun()
{
    RodazRig rig;
    rig.state->setScriptExecutionTrust(ScriptExecutionTrust::autoExecute);
    rig.scripts = {"d", "d"};
    rig.coordinator.handleTranscript(QStringLiteral("first"));
    rig.settle();
    QVERIFY(rig.stateText().startsWith(QLatin1String("failed:1:")));
    // The first failure has been on show for 3000 ms when the second command starts and fails in
    // its turn.
    rig.advance(3000);
    rig.coordinator.handleTranscript(QStringLiteral("second"));
    rig.settle();
    QVERIFY(rig.stateText().startsWith(QLatin1String("failed:1:")));
    // The clock now stands at 6500 ms for the first failure but at 3500 ms for the second. If the
    // first timer still acted, it would clear a message that is not its own.
    rig.advance(3500); // the first failure's timer is due now
    QVERIFY(rig.stateText().startsWith(QLatin1String("failed:1:")));
    // This brings the second failure to 6500 ms, and now its own timer has set the state to idle.
    rig.advance(3000);
    QCOMPARE(rig.stateText(), QStringLiteral("idle"));
}

void TestCoordinator::emptyCommandLeavesTheRunAlone()
{
    RodazRig rig;
    rig.installGate();
    rig.scripts = {"s:ls"};
    rig.coordinator.handleTranscript(QStringLiteral("list"));
    rig.settle();
    rig.coordinator.handleTranscript(QStringLiteral(" \n "));
    // The state goes back to idle although the run is still waiting for its answer; the check of
    // the task below shows that the run itself was not cancelled.
    QCOMPARE(rig.stateText(), QStringLiteral("idle"));
    QVERIFY(rig.log.contains(QStringLiteral("[Rodaz] Empty transcript, ignoring")));
    QVERIFY(!rig.coordinator.pipelineTask()->isCancelled());
}

void TestCoordinator::noStateDoesNothing()
{
    RodazRig rig;
    // Without a state there is nowhere to show progress or read settings from, so the command must
    // end with a log line before any model is called.
    rig.coordinator.setAppState(nullptr);
    rig.coordinator.handleTranscript(QStringLiteral("list"));
    rig.settle();
    QVERIFY(rig.calls.isEmpty());
    QVERIFY(rig.log.contains(QStringLiteral("[Rodaz] ERROR: appState is nil!")));
}

void TestCoordinator::panelAndPillFollowTheRun()
{
    RodazRig rig;
    rig.installGate();
    rig.scripts = {"e:down", "s:ls"};
    rig.runs = {"o:x"};
    rig.verdicts = {"t"};
    rig.coordinator.handleTranscript(QStringLiteral("list"));
    rig.settle();
    // The model error at attempt 1 leads straight to attempt 2, and the panel's count follows. The
    // run is now held at the gate, so these values stand still while they are read.
    QCOMPARE(rig.panel.taskPlan()->statusMessage(), QStringLiteral("Generating script (attempt 2/5)..."));
    QCOMPARE(rig.panel.taskPlan()->modelName(), QStringLiteral("llama-3.3-70b-versatile"));
    QCOMPARE(rig.panel.taskPlan()->steps().at(2).status, RodazTaskStepStatus::inProgress);
    rig.approvals.first()(true);
    rig.settle();
    // Read before the clock moves: pill and status message change as soon as the verdict is in.
    // The steps are looked at after the pause.
    QCOMPARE(rig.pill.state().kind, StatusPill::PillState::Kind::rodazSuccess);
    QCOMPARE(rig.panel.taskPlan()->statusMessage(), QStringLiteral("Script executed successfully"));
    rig.advance(600);
    for (const RodazTaskStep &step : rig.panel.taskPlan()->steps())
        QCOMPARE(step.status, RodazTaskStepStatus::completed);
}

void TestCoordinator::uncheckableScriptIsAskedAbout_data()
{
    QTest::addColumn<ScriptExecutionTrust>("trust");
    QTest::newRow("automatic execution") << ScriptExecutionTrust::autoExecute;
    QTest::newRow("always confirm") << ScriptExecutionTrust::alwaysConfirm;
}

void TestCoordinator::uncheckableScriptIsAskedAbout()
{
    QFETCH(ScriptExecutionTrust, trust);
    // What rm would delete arrives through the pipe, so the text alone does not show its target.
    // Such a script is not refused like "rm -rf ~", but put to the user, even when automatic
    // execution is on.
    const QString script = QStringLiteral("echo ~ | xargs rm -rf");
    RodazRig rig;
    rig.state->setScriptExecutionTrust(trust);
    rig.installGate();
    rig.scripts = {"s:" + script};
    rig.runs = {"o:done"};
    rig.verdicts = {"t"};
    rig.coordinator.handleTranscript(QStringLiteral("tidy up"));
    rig.settle();

    // Nothing runs unasked.
    QCOMPARE(rig.approvals.size(), 1);
    QCOMPARE(rig.calls, QStringList{"script 1"});
    // A copy, taken while the run waits. The question has to carry the very script that will be
    // run, unchanged.
    const RodazExecutionState waiting = rig.state->rodazState();
    QCOMPARE(waiting.kind, RodazExecutionState::Kind::awaitingPermission);
    QCOMPARE(waiting.script, script);

    rig.approvals.first()(true);
    rig.settle();
    QCOMPARE(rig.calls, (QStringList{"script 1", "run " + script, "verify"}));
}

void TestCoordinator::longScriptIsCheckedOffTheMainThread()
{
    // A script of several megabytes: the check runs on a pool thread and the
    // run goes on when it is done, refusing a listed command at its end.
    QString script;
    // Each line has about 35 characters, so 100000 of them make some 3.5 million.
    for (int i = 0; i < 100000; ++i)
        script += QStringLiteral("echo \"line %1 of a long script\"\n").arg(i);
    RodazRig rig;
    rig.state->setScriptExecutionTrust(ScriptExecutionTrust::autoExecute);
    // The listed command stands at the very end, so a check that gave up partway would let the
    // script through to the runner.
    rig.scripts = {"s:" + script + "sudo reboot\n"};
    rig.coordinator.handleTranscript(QStringLiteral("long"));
    // The check finishes in real time on another thread, which settle() and the hand-moved clock
    // do not control, so the test polls. The long limit leaves room for slow machines.
    QTRY_VERIFY_WITH_TIMEOUT(rig.stateText().startsWith(QLatin1String("failed")), 30000);
    QCOMPARE(rig.stateText(), QStringLiteral("failed:1:This script contains a potentially dangerous command: sudo reboot"));
    QCOMPARE(rig.calls, QStringList{"script 1"});
}

// The class is declared in this .cpp file, so the moc output has to be included below it; without
// that line the program does not link.
QTEST_MAIN(TestCoordinator)
#include "tst_coordinator.moc"
