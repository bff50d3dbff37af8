// Cancelling a running shell script stops its whole process group at once;
// a script never outlives Orvel, however Orvel ends.

#include "ProcessGroups.h"
#include "Services/AI/ScriptExecutionService.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QtTest>

class ScriptCancelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cancelStopsTheWholeGroup();
    void scriptEndsWithItsParent_data();
    void scriptEndsWithItsParent();
};

namespace {

// This test's own program started as a stand-in for Orvel: it runs the
// script given as its argument and quits when a line arrives on its input.
int runScriptAsOrvel(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QFuture<ScriptExecutionResult> run = ScriptExecutionService::execute(QString::fromUtf8(argv[2]),
                                                                          ScriptType::shellScript);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    return app.exec();
}

} // namespace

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

void ScriptCancelTest::scriptEndsWithItsParent_data()
{
    QTest::addColumn<bool>("killed");
    QTest::newRow("killed") << true;
    QTest::newRow("quits") << false;
}

void ScriptCancelTest::scriptEndsWithItsParent()
{
    QFETCH(bool, killed);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString done = dir.filePath(QStringLiteral("done"));
    QProcess orvel;
    orvel.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--run-script"),
                 QStringLiteral("echo $$ > %1/pid; sleep 40; touch %2").arg(dir.path(), done)});
    QVERIFY(orvel.waitForStarted());
    QFile pidFile(dir.filePath(QStringLiteral("pid")));
    QTRY_VERIFY_WITH_TIMEOUT(pidFile.exists() && pidFile.size() > 0, 10000);
    QVERIFY(pidFile.open(QIODevice::ReadOnly));
    const int group = pidFile.readAll().trimmed().toInt();
    QVERIFY(group > 1);

    if (killed) {
        orvel.kill();
    } else {
        orvel.write("quit\n");
        orvel.closeWriteChannel();
    }
    QVERIFY(orvel.waitForFinished(10000));
    // The shell is gone, so the rest of the script never runs.
    QTRY_VERIFY_WITH_TIMEOUT(!livingMembersOfGroup(group).contains(group), 10000);
    if (!killed)
        QTRY_VERIFY_WITH_TIMEOUT(livingMembersOfGroup(group).isEmpty(), 10000);
    QVERIFY(!QFile::exists(done));
    killGroup(group);
}

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--run-script") == 0)
        return runScriptAsOrvel(argc, argv);
    QCoreApplication app(argc, argv);
    ScriptCancelTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_scriptcancel.moc"
