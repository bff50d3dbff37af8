/*
 * Wires a RodazCoordinator to a fixture state, fake overlays and a temporary store, so a test can
 * play whole runs inside one process. The services for models, scripts and plans note the call,
 * take the next string from a queue and turn it into a result. Model and plan answers come back
 * through the event loop, script results as futures, and scheduled work waits in a list for the
 * test's clock. A test fills the queues first, starts a command, then uses settle and advance to
 * move it on. What it compares afterwards is the state text, the noted calls and the stored
 * records.
 */
#pragma once

// Fakes of everything a Rodaz run calls, driven by queues of scripted
// answers, with a clock the test moves by hand.

#include "FakeOverlays.h"
#include "LogCapture.h"
#include "StateFixture.h"
#include "Models/ModelStore.h"
#include "Services/Rodaz/RodazCoordinator.h"
#include "Services/Rodaz/RodazMemory.h"
#include "Services/Rodaz/RodazTaskHistory.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QPromise>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <memory>

// A model client that answers from a queue: "s:<script>" (a shell script
// whose explanation is "Explained."), "d" (a dangerous script), "e:<error>"
// (a failed request), "wait" (no answer until cancelled).
inline ScriptResult scriptAnswer(const QString &answer)
{
    // The two-character prefix is cut off, so "e:offline" becomes a transport error with the text
    // "offline".
    if (answer.startsWith(QLatin1String("e:")))
        return PlatformError{PlatformError::Kind::transport, answer.mid(2)};
    if (answer == QLatin1String("d"))
        return ScriptResponse{ScriptType::shellScript, QStringLiteral("rm -rf / --no-preserve-root"), QStringLiteral("Explained.")};
    // Whatever is neither an error nor "d" ends here, and its first two characters are dropped
    // without a look at them. "s:ls" gives the script "ls".
    return ScriptResponse{ScriptType::shellScript, answer.mid(2), QStringLiteral("Explained.")};
}

struct RodazRig {
    // The window the user works in when a command starts.
    static constexpr quint64 userWindowId = 77;

    QStringList scripts;   // generateScript answers
    // Takes the same forms as scripts, because both queues go through scriptAnswer.
    QStringList fixes;     // fixed-script answers
    QStringList plans;     // "p" a plan, "pd" a plan with a dangerous step, "ps" a dangerous command
                           // split over typed steps, "c" the next of customPlans, "e:<error>"
    QStringList runs;      // "o:<output>", "x:<error>", "hang" (runs until cancelled)
    QStringList verdicts;  // "t", "f:<reason>", "s" (skipped: no key)
    QStringList planRuns;  // "o:<report>", "x:<error>", "r:<refusal>"
    QList<quint64> planWindows; // the user's window each plan run was given
    QList<RodazActionPlan> customPlans;

    // The number after "script" is the request's attemptNumber, so a retry can be told from a
    // first try.
    QStringList calls;     // what was asked, in order: "script 1", "fix", "plan", "run <script>", "verify", "runplan"
    QStringList cues;
    QStringList spoken;
    // Work waiting for the test's clock. The due time is absolute, in milliseconds on the same
    // scale as now, and the QPointer turns null when the context object is destroyed.
    struct Timer {
        qint64 due;
        QPointer<QObject> context;
        std::function<void()> work;
    };
    QList<Timer> timers;
    qint64 now = 0;
    // Holds the promise behind a "hang" run. A QPromise destroyed before it finishes cancels its
    // future, so dropping this early would end the run. A second "hang" replaces the first.
    std::shared_ptr<QPromise<ScriptExecutionResult>> hanging;

    StateFixture fixture;
    AppState *state = nullptr;
    FakeStatusPill pill;
    FakeTaskPlanPanel panel;
    // Declared before store, so the store is destroyed first and the directory with its database
    // file is removed after it.
    QTemporaryDir storeDir;
    ModelStore store;
    // Declared after the overlays, the store and the queues that its service callbacks use.
    // Members are destroyed in reverse order, so these outlive the coordinator.
    RodazCoordinator coordinator;
    LogCapture log{"orvel.rodaz"};

    // Pending approvals: the answer functions the gate received, and the
    // safety warning shown with each.
    QList<std::function<void(bool)>> approvals;
    QStringList warnings;

    RodazRig()
    {
        state = fixture.make();
        // Both keys are present from the start. The verify fake gives the skipped verdict for an
        // empty key, so a test of that case has to clear the key after construction.
        state->setGroqKey(QStringLiteral("gsk"));
        state->setOpenRouterKey(QStringLiteral("sk-or"));
        QString error;
        store.open(storeDir.filePath(QStringLiteral("store.sqlite")), &error);
        coordinator.setAppState(state);
        coordinator.setPill(&pill);
        coordinator.setTaskPlanPanel(&panel);
        coordinator.setModelContainer(&store);
        coordinator.setServices(services());
        // Settings may still hold what an earlier rig wrote, so the memory entry is removed and
        // the list of installed apps is set to one known name.
        auto settings = AppState::openUserSettings();
        settings->setValue(QStringLiteral("cachedInstalledApps"), QStringList{QStringLiteral("Files")});
        settings->remove(RodazMemory::settingsKey);
        settings->sync();
        // After any write an earlier run still had under way.
        RodazTaskHistory::setAttempts({});
    }

    // The constructor does not call this, so a test asks for the gate itself. Nothing is answered
    // here: the run gets its decision when the test calls the stored function with true or false.
    // Both lists grow together, so one index finds the approval and its warning.
    void installGate()
    {
        coordinator.onPermissionRequest = [this](const QString &, const QString &, const QString &, ScriptType,
                                                 const QString &warning, std::function<void(bool)> answer) {
            approvals.append(answer);
            warnings.append(warning);
        };
    }

    // Takes from the front, so answers are used in the order the test listed them. On an empty
    // queue it warns and returns an "e:" answer instead of stopping: scripts, fixes and plans read
    // that as a failed request with the text "unscripted", while runs reads it as plain output.
    static QString take(QStringList &queue, const char *what)
    {
        if (queue.isEmpty()) {
            qWarning("no scripted %s answer left", what);
            return QStringLiteral("e:unscripted");
        }
        return queue.takeFirst();
    }

    // Answers later, on the event loop, as a real request does.
    template <typename T, typename F> void later(QObject *context, F done, T value)
    {
        // The zero timer fires on a later pass of the event loop, so the caller has returned
        // before done runs. If the context is destroyed first, done is not called. Both captures
        // are copies, as the caller's locals are gone by then.
        QTimer::singleShot(0, context, [done, value] { done(value); });
    }

    // The callbacks capture the rig's address, so the rig has to stay in place for as long as the
    // coordinator may call them.
    RodazCoordinator::Services services()
    {
        RodazCoordinator::Services s;
        struct Client : LLMService {
            RodazRig *rig;
            void generateScript(const ScriptRequest &request, QObject *context, Completion done) override
            {
                rig->calls.append(QStringLiteral("script %1").arg(request.attemptNumber));
                const QString answer = take(rig->scripts, "script");
                // The call is already noted and the answer used up, but done is never called. Such
                // a run moves on through a cancel or through scheduled work.
                if (answer == QLatin1String("wait"))
                    return;
                rig->later(context, done, scriptAnswer(answer));
            }
        };
        s.scriptClient = [this](LLMProvider, AppState *) {
            auto client = std::make_unique<Client>();
            client->rig = this;
            return client;
        };
        s.fixedScript = [this](const QString &, const QString &, const QList<RodazFailedAttempt> &, const QStringList &,
                               bool, QObject *context, RodazAutoFixService::ScriptDone done) {
            calls.append(QStringLiteral("fix"));
            const QString answer = take(fixes, "fix");
            if (answer == QLatin1String("wait"))
                return;
            later(context, done, scriptAnswer(answer));
        };
        s.actionPlan = [this](const QString &, const QString &, const QList<RodazFailedAttempt> &, const QStringList &,
                              QObject *context, RodazAutoFixService::PlanDone done) {
            calls.append(QStringLiteral("plan"));
            const QString answer = take(plans, "plan");
            if (answer.startsWith(QLatin1String("e:"))) {
                later(context, done, LLMResult<RodazActionPlan>(PlatformError{PlatformError::Kind::transport, answer.mid(2)}));
                return;
            }
            // The plan for "p": two harmless steps. The checks below add to it or replace it.
            RodazActionPlan plan{QStringLiteral("Opens it."), {RodazAction::pressKey(45, true), RodazAction::typeText(QStringLiteral("hi"))}, std::nullopt};
            if (answer == QLatin1String("pd"))
                plan.actions.append(RodazAction::executeScript(QStringLiteral("sudo rm -rf /"), QStringLiteral("shellScript")));
            // A command split over steps that each look harmless.
            if (answer == QLatin1String("ps"))
                plan.actions = {RodazAction::typeText(QStringLiteral("rm -r")), RodazAction::typeText(QStringLiteral("f ~")),
                                RodazAction::pressKey(36)};
            // With customPlans empty, "c" falls back to the plain two-step plan.
            if (answer == QLatin1String("c") && !customPlans.isEmpty())
                plan = customPlans.takeFirst();
            later(context, done, LLMResult<RodazActionPlan>(plan));
        };
        s.verify = [this](const QString &key, const QString &, const QString &, const QString &, QObject *context,
                          RodazAutoFixService::VerifyDone done) {
            calls.append(QStringLiteral("verify"));
            const QString answer = take(verdicts, "verdict");
            if (answer == QLatin1String("wait"))
                return;
            // Passing is the default, so "t" needs no check of its own. "f:" is tested before the
            // key, which means a scripted failure counts even when the key is empty.
            RodazVerification verdict{true, QStringLiteral("Looks done.")};
            if (answer.startsWith(QLatin1String("f:")))
                verdict = {false, answer.mid(2)};
            else if (answer == QLatin1String("s") || key.isEmpty())
                verdict = {true, RodazAutoFixService::noKeyReason};
            later(context, done, verdict);
        };
        s.executeScript = [this](const QString &script, ScriptType) {
            calls.append(QStringLiteral("run ") + script);
            const QString answer = take(runs, "run");
            if (answer == QLatin1String("hang")) {
                hanging = std::make_shared<QPromise<ScriptExecutionResult>>();
                // Started but not finished here, so the future reports itself as running until it
                // is cancelled or the test finishes the promise.
                hanging->start();
                return hanging->future();
            }
            ScriptExecutionResult result;
            if (answer.startsWith(QLatin1String("x:")))
                result.error = ScriptExecutionError::shellError(1, answer.mid(2));
            else
                result.output = answer.mid(2);
            // The future is already finished when the caller gets it, unlike the model answers,
            // which need a pass of the event loop.
            return QtFuture::makeReadyFuture(result);
        };
        s.executePlan = [this](const RodazActionPlan &, quint64 userWindow, QObject *context,
                               std::function<void(const RodazCoordinator::PlanOutcome &)> done) {
            calls.append(QStringLiteral("runplan"));
            planWindows.append(userWindow);
            const QString answer = take(planRuns, "plan run");
            // One of error, refusal and report is filled, by the prefix; the other two keep their
            // defaults.
            RodazCoordinator::PlanOutcome outcome;
            if (answer.startsWith(QLatin1String("x:")))
                outcome.error = answer.mid(2);
            else if (answer.startsWith(QLatin1String("r:")))
                outcome.refusal = answer.mid(2);
            else
                outcome.report = answer.mid(2);
            later(context, done, outcome);
        };
        s.osContext = [] { return QStringLiteral("--- OS Context ---\n"); };
        s.userWindow = [] { return userWindowId; };
        s.playCue = [this](SoundService::Cue cue) { cues.append(SoundService::rawValue(cue).remove(QStringLiteral("tf_"))); };
        s.speak = [this](const QString &phrase) { spoken.append(phrase); };
        // No real timer is started. With now at 2000, a delay of 500 is stored as due 2500 and
        // waits for advance to get there.
        s.schedule = [this](std::chrono::milliseconds delay, QObject *context, std::function<void()> work) {
            timers.append({now + delay.count(), context, std::move(work)});
        };
        return s;
    }

    // Moves the clock, running every timer that falls due, in order.
    void advance(qint64 ms)
    {
        const qint64 until = now + ms;
        for (;;) {
            // Events go first on each pass, because an answer delivered here may schedule a timer
            // that is due within this same call.
            QCoreApplication::processEvents();
            qsizetype next = -1;
            for (qsizetype i = 0; i < timers.size(); ++i) {
                // The strict comparison keeps the earlier entry on a tie, so timers due at the
                // same moment run in the order they were added.
                if (timers[i].due <= until && (next < 0 || timers[i].due < timers[next].due))
                    next = i;
            }
            if (next < 0)
                break;
            // Taken out of the list before it runs, since its work may add timers and move the
            // list's storage.
            Timer timer = timers.takeAt(next);
            // The clock stands at the due time while the work runs, so a new delay counts from
            // there. In advance(1000) from 0, a timer due at 300 that schedules 400 more gives one
            // due at 700, which still runs in this call.
            now = timer.due;
            if (timer.context)
                timer.work();
        }
        now = until;
        QCoreApplication::processEvents();
    }

    // Lets queued answers arrive until nothing moves any more; the safety
    // check runs on a pool thread, so its work is waited for as well.
    void settle()
    {
        // One answer often leads to the next request, so events and pool work are handled in turn
        // over a fixed number of passes. The test's clock does not move here, so scheduled work
        // stays in the list.
        for (int i = 0; i < 50; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            QThreadPool::globalInstance()->waitForDone(30000);
        }
        // Delivers what the last wait for the pool may have posted.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }

    // Flattens the state into one string to compare. A failure after 3 attempts with the error
    // "boom" reads "failed:3:boom".
    QString stateText() const
    {
        const RodazExecutionState s = state->rodazState();
        switch (s.kind) {
        case RodazExecutionState::Kind::idle: return QStringLiteral("idle");
        case RodazExecutionState::Kind::transcribing: return QStringLiteral("transcribing");
        case RodazExecutionState::Kind::generatingScript: return QStringLiteral("generating");
        case RodazExecutionState::Kind::awaitingPermission: return QStringLiteral("awaiting:") + s.explanation;
        case RodazExecutionState::Kind::executing: return QStringLiteral("executing:%1").arg(s.attempt);
        case RodazExecutionState::Kind::success: return QStringLiteral("success:") + s.output;
        case RodazExecutionState::Kind::failed: return QStringLiteral("failed:%1:").arg(s.attempts) + s.error;
        }
        return QString();
    }

    // Keeps the order of the shared history, which the constructor empties so that entries of an
    // earlier rig don't show up.
    QStringList historyModels() const
    {
        QStringList out;
        for (const RodazTaskAttempt &a : RodazTaskHistory::attempts())
            out.append((a.succeeded ? QStringLiteral("ok ") : QStringLiteral("failed ")) + a.model);
        return out;
    }

    QStringList logRecords() const
    {
        QStringList out;
        const auto logs = store.rodazLogs();
        for (const RodazLog &log : logs)
            out.append((log.succeeded ? QStringLiteral("ok ") : QStringLiteral("failed ")) + log.model);
        // Sorted so that a test doesn't depend on the order in which the store returns its logs.
        // "failed" entries come before "ok" ones.
        out.sort();
        return out;
    }
};
