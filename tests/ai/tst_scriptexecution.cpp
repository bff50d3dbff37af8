#include "ProcessGroups.h"
#include "Services/AI/ScriptExecutionService.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

ScriptExecutionResult run(const QString &script, ScriptType type = ScriptType::shellScript)
{
    QFuture<ScriptExecutionResult> future = ScriptExecutionService::execute(script, type);
    return future.result();
}

void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

class ScriptExecutionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // --- safety check ---
    void safetyCheck_data();
    void safetyCheck();

    // --- shell scripts ---
    void shellScript_data();
    void shellScript();
    void largeOutputOnBothStreamsIsDrained();
    void backgroundJobDoesNotHoldTheRun();
    void scriptThatCannotBeCreatedIsAnError();

    // --- AppleScript ---
    void appleScriptIsUnavailable_data();
    void appleScriptIsUnavailable();

    // --- installed applications ---
    void installedAppsFromDesktopEntries();
};

void ScriptExecutionTest::safetyCheck_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("pattern"); // empty: the script passes

    QTest::newRow("first pattern in list order wins") << "sudo rm -rf /tmp/x" << "rm -rf /";
    QTest::newRow("home folder") << "rm -rf ~" << "rm -rf ~";
    QTest::newRow("shutdown") << "sudo shutdown -h now" << "sudo shutdown";
    QTest::newRow("reboot") << "sudo reboot" << "sudo reboot";
    QTest::newRow("halt") << "sudo halt" << "sudo halt";
    QTest::newRow("mkfs") << "mkfs.ext4 /dev/sdb1" << "mkfs";
    QTest::newRow("upper case") << "DISKUTIL ERASEDISK JHFS+ x disk2" << "diskutil eraseDisk";
    QTest::newRow("erase volume") << "diskutil eraseVolume APFS x disk3s1" << "diskutil eraseVolume";
    QTest::newRow("fork bomb") << ":(){:|:&};:" << ":(){:|:&};:";
    QTest::newRow("dd") << "dd if=/dev/zero of=/dev/sda" << "dd if=";
    QTest::newRow("sudo rm elsewhere") << "sudo rm -rf build" << "sudo rm -rf";
    QTest::newRow("doubled spaces") << "rm  -rf   /" << "rm -rf /";
    QTest::newRow("tab and line breaks") << "sudo\treboot\nrm -rf\n\n~/x" << "rm -rf ~";
    QTest::newRow("line break") << "sudo\nreboot" << "sudo reboot";
    QTest::newRow("spaces, upper case") << "SUDO   Shutdown now" << "sudo shutdown";
    QTest::newRow("inside a longer script") << "cd /tmp\necho hi\ndd  if=/dev/urandom of=x bs=1M" << "dd if=";

    QTest::newRow("relative folder") << "rm -rf ./build" << "";
    QTest::newRow("without -f") << "rm -r ~/tmp/x" << "";
    QTest::newRow("shutdown without sudo") << "shutdown -h now" << "";
    QTest::newRow("dd without if") << "dd of=out.img count=1" << "";
    QTest::newRow("word halt") << "echo halt && echo reboot" << "";
    QTest::newRow("opening a page") << "xdg-open https://example.com" << "";
    QTest::newRow("empty") << "" << "";
}

void ScriptExecutionTest::safetyCheck()
{
    QFETCH(QString, script);
    QFETCH(QString, pattern);

    const std::optional<QString> warning = ScriptExecutionService::safetyCheck(script);
    if (pattern.isEmpty()) {
        QVERIFY2(!warning, qPrintable(warning.value_or(QString())));
    } else {
        QVERIFY(warning);
        QCOMPARE(*warning, "This script contains a potentially dangerous command: " + pattern);
    }
}

void ScriptExecutionTest::shellScript_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QString>("text"); // the output, or the error's description

    QTest::newRow("output") << "echo hello" << true << "hello";
    QTest::newRow("output trimmed") << "printf '  two\\nlines  \\n\\n'" << true << "two\nlines";
    QTest::newRow("runs under zsh") << "print -r -- ${(U)${:-zsh}}" << true << "ZSH";
    QTest::newRow("only spaces") << "printf '   '" << true << "Script executed successfully";
    QTest::newRow("nothing printed") << "true" << true << "Script executed successfully";
    QTest::newRow("stderr ignored on success") << "echo warning >&2" << true << "Script executed successfully";
    QTest::newRow("not UTF-8 reads as empty") << "printf '\\377\\376'" << true << "Script executed successfully";
    QTest::newRow("stdin is /dev/null") << "cat; echo done" << true << "done";
    QTest::newRow("own process group") << "[[ $(ps -o pgid= -p $$) -eq $$ ]] && echo leader" << true << "leader";

    QTest::newRow("stderr with exit 3") << "echo oops >&2; exit 3" << false << "Shell error (exit 3): oops";
    QTest::newRow("stderr wins over stdout") << "echo out; echo ' err ' >&2; exit 4" << false
                                             << "Shell error (exit 4): err";
    QTest::newRow("stdout when stderr empty") << "echo '  out  '; exit 2" << false << "Shell error (exit 2): out";
    QTest::newRow("exit 1, nothing printed") << "exit 1" << false << "Shell error (exit 1): ";
    QTest::newRow("blank stderr is not empty") << "echo out; printf ' ' >&2; exit 5" << false
                                               << "Shell error (exit 5): ";
    QTest::newRow("killed by a signal") << "kill -9 $$" << false << "Shell error (exit 137): ";
}

void ScriptExecutionTest::shellScript()
{
    QFETCH(QString, script);
    QFETCH(bool, succeeds);
    QFETCH(QString, text);

    const ScriptExecutionResult result = run(script);
    QCOMPARE(result.succeeded(), succeeds);
    QCOMPARE(result.text(), text);
    if (!succeeds)
        QCOMPARE(result.error->kind(), ScriptExecutionError::Kind::shellError);
}

void ScriptExecutionTest::largeOutputOnBothStreamsIsDrained()
{
    // Each stream gets far more than a pipe holds; standard error first, so
    // a run that read only standard output would stall.
    const int size = 1024 * 1024;
    const ScriptExecutionResult result =
        run(QStringLiteral("head -c %1 /dev/zero | tr '\\0' e >&2; head -c %1 /dev/zero | tr '\\0' o; echo").arg(size));
    QVERIFY(result.succeeded());
    QCOMPARE(result.output.size(), size);
    QCOMPARE(result.output, QString(size, u'o'));
}

void ScriptExecutionTest::backgroundJobDoesNotHoldTheRun()
{
    // The job keeps the output pipes open for 20 s; the run ends with the shell.
    QFuture<ScriptExecutionResult> future =
        ScriptExecutionService::execute(QStringLiteral("(sleep 20; echo late) & echo $$"), ScriptType::shellScript);
    QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 15000);
    const ScriptExecutionResult result = future.result();
    QVERIFY(result.succeeded());
    bool isNumber = false;
    const int group = result.output.toInt(&isNumber);
    QVERIFY2(isNumber, qPrintable(result.output));
    // The job itself is left running, as a terminal would leave it.
    QVERIFY(!livingMembersOfGroup(group).isEmpty());
    killGroup(group);
}

void ScriptExecutionTest::scriptThatCannotBeCreatedIsAnError()
{
    // A NUL cannot be passed to the shell; running only the text before it
    // would run something other than what was approved.
    const ScriptExecutionResult result = run(QStringLiteral("echo safe") + QChar(0) + QStringLiteral("rm -r x"));
    QVERIFY(!result.succeeded());
    QCOMPARE(result.error->kind(), ScriptExecutionError::Kind::shellError);
    QCOMPARE(result.error->code(), -1);
    QVERIFY(result.text().startsWith("Shell error (exit -1): "));
}

void ScriptExecutionTest::appleScriptIsUnavailable_data()
{
    QTest::addColumn<ScriptType>("type");
    QTest::newRow("appleScript") << ScriptType::appleScript;
    QTest::newRow("combined") << ScriptType::combined;
}

void ScriptExecutionTest::appleScriptIsUnavailable()
{
    QFETCH(ScriptType, type);
    const ScriptExecutionResult result = run(QStringLiteral("return 42"), type);
    QVERIFY(!result.succeeded());
    QCOMPARE(result.error->kind(), ScriptExecutionError::Kind::appleScriptError);
    QCOMPARE(result.text(), "AppleScript error (-1): AppleScript is not available on this system");
}

void ScriptExecutionTest::installedAppsFromDesktopEntries()
{
    QTemporaryDir tree;
    QVERIFY(tree.isValid());
    const QString home = tree.filePath("home/applications/");
    const QString system = tree.filePath("usr/applications/");
    const QString extra = tree.filePath("extra/applications/");
    const QByteArray head = "[Desktop Entry]\nType=Application\n";

    writeFile(home + "editor.desktop", head + "Name=Editor\n");
    writeFile(system + "editor.desktop", head + "Name=Old Editor\n"); // shadowed by the user's entry
    writeFile(home + "mailer.desktop", head + "Name=Mailer\nHidden=true\n");
    writeFile(system + "mailer.desktop", head + "Name=Mailer\n"); // hidden by the user's entry
    writeFile(system + "term.desktop", head + "Name=Terminal\n");
    writeFile(extra + "other-term.desktop", head + "Name=Terminal\n"); // same name, listed once
    writeFile(system + "helper.desktop", head + "Name=Helper\nNoDisplay=true\n");
    writeFile(system + "gone.desktop", head + "Name = Gone\nHidden = true\n");
    writeFile(system + "site.desktop", "[Desktop Entry]\nType=Link\nName=Web Site\n");
    writeFile(system + "kde/calc.desktop", head + "Name[de]=Rechner\nName=Calculator\n");
    writeFile(system + "escaped.desktop", "# comment\n" + head + "Name=My\\sApp\n"
                                          "[Desktop Action new]\nName=New Window\n");
    writeFile(extra + "zeta.desktop", head + "Name=zeta\n");
    writeFile(extra + "README", "Name=Not an entry\n");

    qputenv("XDG_DATA_HOME", tree.filePath("home").toUtf8());
    qputenv("XDG_DATA_DIRS", (tree.filePath("usr") + ':' + tree.filePath("missing") + ':' + tree.filePath("extra")).toUtf8());

    const QStringList expected{"Calculator", "Editor", "My App", "Terminal", "zeta"};
    QCOMPARE(ScriptExecutionService::discoverInstalledApps(), expected);
}

QTEST_GUILESS_MAIN(ScriptExecutionTest)
#include "tst_scriptexecution.moc"
