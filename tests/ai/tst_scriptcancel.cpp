// Cancelling a running shell script stops its whole process group at once,
// and everything it started however it detached; a script never outlives
// Orvel, however Orvel ends. A script that ends by itself leaves what it
// opened running.

#include "ProcessGroups.h"
#include "Services/AI/ScriptExecutionService.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

class ScriptCancelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cancelStopsTheWholeGroup();
    void cancelEndsWhatTheScriptDetached();
    void aScriptThatEndsLeavesWhatItOpened();
    void scriptEndsWithItsParent_data();
    void scriptEndsWithItsParent();
};

namespace {

// The pid a script wrote to the file, once it has.
int writtenPid(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().trimmed().toInt();
}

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

void ScriptCancelTest::cancelEndsWhatTheScriptDetached()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const DetachingScript script;
    const QString keeperFile = dir.filePath(QStringLiteral("keeper"));
    QFuture<ScriptExecutionResult> run =
        ScriptExecutionService::execute(script.text(keeperFile), ScriptType::shellScript);
    QList<ProcessIdentity> detached;
    QTRY_VERIFY_WITH_TIMEOUT(!(detached = script.running()).isEmpty() && writtenPid(keeperFile) > 1, 10000);
    const std::optional<ProcessIdentity> keeper = processIdentity(writtenPid(keeperFile));
    QVERIFY(keeper);

    run.cancel();
    QTRY_VERIFY(run.isFinished());
    QCOMPARE(run.resultCount(), 0);
    // Gone, and reaped: not even a zombie is left.
    for (const ProcessIdentity &process : std::as_const(detached))
        QTRY_VERIFY_WITH_TIMEOUT(!stillExists(process), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!stillExists(*keeper), 15000);
    for (const ProcessIdentity &process : std::as_const(detached))
        killProcess(process);
}

void ScriptCancelTest::aScriptThatEndsLeavesWhatItOpened()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString sleep = uniqueSleep();
    const QString keeperFile = dir.filePath(QStringLiteral("keeper"));
    QFuture<ScriptExecutionResult> run = ScriptExecutionService::execute(
        QStringLiteral("echo $PPID > '%1'; setsid -f sleep %2 >/dev/null 2>&1; echo opened").arg(keeperFile, sleep),
        ScriptType::shellScript);
    const ScriptExecutionResult result = run.result();
    QVERIFY(result.succeeded());
    QCOMPARE(result.output, QStringLiteral("opened"));
    const QList<ProcessIdentity> opened = processesWithArgument(sleep.toUtf8());
    QCOMPARE(opened.size(), 1);
    // The program runs on; the keeper is gone and reaped.
    const int keeper = writtenPid(keeperFile);
    QVERIFY(keeper > 1);
    const auto keeperNow = processFields(keeper);
    QVERIFY(!keeperNow || !(keeperNow->at(0) == "Z" && keeperNow->at(1).toInt() == int(::getpid())));
    QVERIFY(stillExists(opened.first()));
    killProcess(opened.first());
}

void ScriptCancelTest::scriptEndsWithItsParent_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("killed") << QStringLiteral("kill");
    QTest::newRow("terminated") << QStringLiteral("terminate");
    QTest::newRow("quits") << QStringLiteral("quit");
}

void ScriptCancelTest::scriptEndsWithItsParent()
{
    QFETCH(QString, how);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString done = dir.filePath(QStringLiteral("done"));
    const DetachingScript script;
    QProcess orvel;
    orvel.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--run-script"),
                 QStringLiteral("echo $$ > %1/pid\n").arg(dir.path())
                     + script.text(dir.filePath(QStringLiteral("keeper")))
                     + QStringLiteral("touch %1\n").arg(done)});
    QVERIFY(orvel.waitForStarted());
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    QList<ProcessIdentity> detached;
    QTRY_VERIFY_WITH_TIMEOUT(!(detached = script.running()).isEmpty()
                                 && writtenPid(dir.filePath(QStringLiteral("keeper"))) > 1,
                             10000);
    const int group = writtenPid(pidFile);
    QVERIFY(group > 1);

    if (how == QLatin1String("kill")) {
        orvel.kill();
    } else if (how == QLatin1String("terminate")) {
        orvel.terminate();
    } else {
        orvel.write("quit\n");
        orvel.closeWriteChannel();
    }
    QVERIFY(orvel.waitForFinished(10000));
    // The shell is gone, so the rest of the script never runs.
    QTRY_VERIFY_WITH_TIMEOUT(!livingMembersOfGroup(group).contains(group), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(livingMembersOfGroup(group).isEmpty(), 10000);
    // And so is everything it started, however it detached; on a normal
    // quit, before Orvel has exited.
    for (const ProcessIdentity &process : std::as_const(detached)) {
        if (how == QLatin1String("quit"))
            QVERIFY(!stillExists(process));
        QTRY_VERIFY_WITH_TIMEOUT(!stillExists(process), 15000);
    }
    QVERIFY(!QFile::exists(done));
    killGroup(group);
    for (const ProcessIdentity &process : std::as_const(detached))
        killProcess(process);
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
