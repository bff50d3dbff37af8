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
    void backgroundJobOutlivesTheShell();
    void outputIsCappedWhileThePipeIsDrained_data();
    void outputIsCappedWhileThePipeIsDrained();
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

    // Equivalent spellings of the listed commands.
    QTest::newRow("flags swapped") << "rm -fr /" << "rm -rf /";
    QTest::newRow("flags split") << "rm -r -f /var" << "rm -rf /";
    QTest::newRow("flags split, swapped, capital R") << "rm -f -R ~/Documents" << "rm -rf ~";
    QTest::newRow("long flags") << "rm --recursive --force /" << "rm -rf /";
    QTest::newRow("long and short mixed") << "rm --force -r ~" << "rm -rf ~";
    QTest::newRow("another flag among them") << "rm -rfv /" << "rm -rf /";
    QTest::newRow("no-preserve-root") << "rm -rf --no-preserve-root /" << "rm -rf /";
    QTest::newRow("end of options") << "rm -rf -- /" << "rm -rf /";
    QTest::newRow("$HOME") << "rm -rf $HOME" << "rm -rf ~";
    QTest::newRow("${HOME} in quotes") << "rm -rf \"${HOME}\"/" << "rm -rf ~";
    QTest::newRow("quoted path") << "rm -rf '/'" << "rm -rf /";
    QTest::newRow("quoted command") << "'rm' -fr /" << "rm -rf /";
    QTest::newRow("escaped command") << "\\rm -rf ~" << "rm -rf ~";
    QTest::newRow("full path of rm") << "/bin/rm -fr /" << "rm -rf /";
    QTest::newRow("after an operator without spaces") << "cd /tmp&&rm -fr /x" << "rm -rf /";
    QTest::newRow("sudo with swapped flags") << "sudo rm -fr build" << "sudo rm -rf";
    QTest::newRow("quoted sudo") << "sudo \"shutdown\" -h now" << "sudo shutdown";
    QTest::newRow("dd with quoted operand") << "dd 'if=/dev/zero' of=/dev/sda" << "dd if=";
    QTest::newRow("fork bomb with spaces") << ":(){ :|:& };:" << ":(){:|:&};:";

    QTest::newRow("relative folder") << "rm -rf ./build" << "";
    QTest::newRow("swapped flags, relative folder") << "rm -fr ./build" << "";
    QTest::newRow("force without recursion") << "rm -f /tmp/x" << "";
    QTest::newRow("HOME as part of a longer name") << "rm -rf $HOMEDIR" << "";
    QTest::newRow("-rf of another command") << "grep -fr pattern ~/notes" << "";
    QTest::newRow("quoted words mentioning rm") << "echo 'remove files with rm'" << "";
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

// A job the script leaves running (an application started with &) goes on
// after the shell has exited, writing to the output it inherited, and is
// neither blocked nor killed by a closed pipe.
void ScriptExecutionTest::backgroundJobOutlivesTheShell()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString alive = dir.filePath(QStringLiteral("alive"));
    const ScriptExecutionResult result =
        run(QStringLiteral("(sleep 1; echo x >&2; echo y; touch '%1') & echo started").arg(alive));
    QVERIFY(result.succeeded());
    QCOMPARE(result.output, QStringLiteral("started"));
    QVERIFY(!QFile::exists(alive));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(alive), 10000);
}

void ScriptExecutionTest::outputIsCappedWhileThePipeIsDrained_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("standard output") << "yes | head -c 50000000" << true;
    QTest::newRow("standard error of a failure") << "yes | head -c 50000000 >&2; exit 3" << false;
}

// 50 MB of output: about a megabyte is kept and marked as cut, and the rest
// is still read, so the script runs to its end.
void ScriptExecutionTest::outputIsCappedWhileThePipeIsDrained()
{
    QFETCH(QString, script);
    QFETCH(bool, succeeds);
    const ScriptExecutionResult result = run(script);
    QCOMPARE(result.succeeded(), succeeds);
    const QString text = succeeds ? result.output : result.error->text();
    QVERIFY(text.endsWith(QStringLiteral("\n") + ScriptExecutionService::outputCutNote()));
    QVERIFY(text.startsWith(QStringLiteral("y\ny\ny\n")));
    QVERIFY(text.size() <= ScriptExecutionService::kMaxOutputBytes + 100);
    QVERIFY(text.size() >= ScriptExecutionService::kMaxOutputBytes - 2);
    if (!succeeds)
        QCOMPARE(result.error->code(), 3);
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
