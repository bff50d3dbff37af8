/*
 * Lets scripts run into a shortened time-out and checks that a timeout error is reported and that
 * none of their processes is left. The scripts write process ids into a temporary folder, and the
 * tests read these while the scripts still run, before they wait for any result. One test looks at
 * whole process groups, the other at processes the script has detached.
 */
#include "ProcessGroups.h"
#include "Services/AI/ScriptExecutionService.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class ScriptTimeoutTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void timeoutKillsTheWholeGroup();
    void timeoutEndsWhatTheScriptDetached();
};

void ScriptTimeoutTest::timeoutKillsTheWholeGroup()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    // Both run at once. The second ignores the terminate request, and so
    // does its child.
    // A short time-out stands in for the 30 seconds of a real run.
    const std::chrono::milliseconds timeout(3000);
    // The error text expected below names 30s even though these runs are given 3000 ms, so
    // changing this constant means changing that text too.
    QCOMPARE(ScriptExecutionService::timeoutSeconds, 30);
    // A signal ignored by the shell stays ignored in the programs it starts, so SIGKILL is needed
    // for the second group. The sleeps of 40 s outlast the 3 s time-out plus the two waits of 15 s
    // at the end, 33 s together, so a group that empties in time was killed and did not just
    // finish.
    const QStringList scripts{
        QStringLiteral("echo $$ > %1/plain; sleep 40 & sleep 40").arg(dir.path()),
        QStringLiteral("trap '' TERM; echo $$ > %1/stubborn; sleep 40").arg(dir.path()),
    };
    QElapsedTimer clock;
    clock.start();
    QList<QFuture<ScriptExecutionResult>> runs;
    for (const QString &script : scripts)
        runs.append(ScriptExecutionService::execute(script, ScriptType::shellScript, timeout));

    QList<int> groups;
    for (const QString &name : {QStringLiteral("plain"), QStringLiteral("stubborn")}) {
        QFile pidFile(dir.filePath(name));
        // The redirection creates the file empty before echo fills it, so its existence alone is
        // not enough.
        QTRY_VERIFY_WITH_TIMEOUT(pidFile.exists() && pidFile.size() > 0, 10000);
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        groups.append(pidFile.readAll().trimmed().toInt());
        // Text that is no number gives 0. For a signal, group 0 means the caller's own group, so
        // such a value must not get as far as killGroup.
        QVERIFY(groups.last() > 1);
        QVERIFY(!livingMembersOfGroup(groups.last()).isEmpty());
    }

    for (QFuture<ScriptExecutionResult> &future : runs) {
        const ScriptExecutionResult result = future.result();
        QVERIFY(!result.succeeded());
        QCOMPARE(result.error->kind(), ScriptExecutionError::Kind::timeout);
        QCOMPARE(result.text(), "Script execution timed out after 30s");
    }
    // The clock started before the runs did. The 100 ms below the time-out is slack for timers; a
    // much earlier end would mean the scripts were not given their full time.
    QVERIFY(clock.elapsed() >= 2900);

    for (int group : groups) {
        // A result may arrive a little before the last process is gone, so this polls.
        QTRY_VERIFY_WITH_TIMEOUT(livingMembersOfGroup(group).isEmpty(), 15000);
        killGroup(group);
    }
}

void ScriptTimeoutTest::timeoutEndsWhatTheScriptDetached()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const DetachingScript script;
    const QString keeperFile = dir.filePath(QStringLiteral("keeper"));
    QFuture<ScriptExecutionResult> run = ScriptExecutionService::execute(
        script.text(keeperFile), ScriptType::shellScript, std::chrono::milliseconds(1500));
    QList<ProcessIdentity> detached;
    // The assignment is part of the polled expression, so detached ends up holding the last list
    // that was seen. It has to be filled before the time-out of 1500 ms ends the script.
    QTRY_VERIFY_WITH_TIMEOUT(!(detached = script.running()).isEmpty(), 10000);
    QFile file(keeperFile);
    QTRY_VERIFY(file.exists() && file.size() > 0);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Taken before the result is awaited, because afterwards this process should no longer exist.
    // The check below it makes the later *keeper valid.
    const std::optional<ProcessIdentity> keeper = processIdentity(file.readAll().trimmed().toInt());
    QVERIFY(keeper);

    const ScriptExecutionResult result = run.result();
    QVERIFY(!result.succeeded());
    QCOMPARE(result.error->kind(), ScriptExecutionError::Kind::timeout);
    // Gone, and reaped: not even a zombie is left.
    for (const ProcessIdentity &process : std::as_const(detached))
        QTRY_VERIFY_WITH_TIMEOUT(!stillExists(process), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!stillExists(*keeper), 15000);
    for (const ProcessIdentity &process : std::as_const(detached))
        killProcess(process);
}

QTEST_GUILESS_MAIN(ScriptTimeoutTest)
#include "tst_scripttimeout.moc"
