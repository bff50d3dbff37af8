// Cancelling a running shell script stops its whole process group at once.

#include "ProcessGroups.h"
#include "Services/AI/ScriptExecutionService.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class ScriptCancelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cancelStopsTheWholeGroup();
};

void ScriptCancelTest::cancelStopsTheWholeGroup()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QElapsedTimer clock;
    clock.start();
    QFuture<ScriptExecutionResult> run = ScriptExecutionService::execute(
        QStringLiteral("echo $$ > %1/pid; sleep 40 & sleep 40").arg(dir.path()), ScriptType::shellScript);
    QFile pidFile(dir.filePath(QStringLiteral("pid")));
    QTRY_VERIFY_WITH_TIMEOUT(pidFile.exists() && pidFile.size() > 0, 10000);
    QVERIFY(pidFile.open(QIODevice::ReadOnly));
    const int group = pidFile.readAll().trimmed().toInt();
    QVERIFY(group > 1);
    QVERIFY(!livingMembersOfGroup(group).isEmpty());

    run.cancel();
    QTRY_VERIFY_WITH_TIMEOUT(livingMembersOfGroup(group).isEmpty(), 10000);
    QVERIFY(clock.elapsed() < 20000);
    QTRY_VERIFY(run.isFinished());
    QCOMPARE(run.resultCount(), 0);
    killGroup(group);
}

QTEST_GUILESS_MAIN(ScriptCancelTest)
#include "tst_scriptcancel.moc"
