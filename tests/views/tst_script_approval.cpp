// The approval bridge behind the script card: every request is answered
// exactly once with the right value, whatever the user, the run and newer
// requests do; and what the card shows for a request.

#include "StateFixture.h"
#include "Models/AppState.h"
#include "Services/Rodaz/RodazCoordinator.h"
#include "Views/Overlays/ScriptApprovalBridge.h"

#include <QSignalSpy>
#include <QTest>

class TestScriptApproval : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void eachRequestIsAnsweredOnce_data();
    void eachRequestIsAnsweredOnce();
    void aCancelledRunIsAnsweredFalse();
    void theCardShowsTheAskingRunsCommand();
    void badgeFollowsTheScriptType_data();
    void badgeFollowsTheScriptType();
    void warningIsTheOneTheRunFound();
    void goneBridgeRefuses();
    void executeCountsOnlyOnceTheCardWasShownAWhile();
    void theCardShowsTheWholeScript_data();
    void theCardShowsTheWholeScript();
    void anotherScriptIsReadAfresh();
    void hiddenCharactersShowOnTheCard();

private:
    // Sets the waiting state and asks, as the pipeline does.
    void ask(const QString &name, const QString &script = QStringLiteral("echo hi"), const QString &warning = QString());
    // "Execute" on a card that has been up long enough.
    void approveShownCard();

    std::unique_ptr<StateFixture> m_fixture;
    AppState *m_state = nullptr;
    std::unique_ptr<ScriptApprovalBridge> m_bridge;
    QHash<QString, QList<bool>> m_answers;
};

void TestScriptApproval::init()
{
    m_fixture = std::make_unique<StateFixture>();
    m_state = m_fixture->make();
    m_bridge = std::make_unique<ScriptApprovalBridge>();
    m_bridge->setAppState(m_state);
    m_answers.clear();
}

void TestScriptApproval::cleanup()
{
    m_bridge.reset();
    m_fixture.reset();
}

void TestScriptApproval::ask(const QString &name, const QString &script, const QString &warning)
{
    m_state->setRodazState(RodazExecutionState::awaitingPermission(script, QStringLiteral("Says hi"),
                                                                    ScriptType::shellScript));
    m_answers[name];
    m_bridge->request(QStringLiteral("command ") + name, script, QStringLiteral("Says hi"), ScriptType::shellScript,
                      warning, [this, name](bool approved) { m_answers[name].append(approved); });
}

void TestScriptApproval::approveShownCard()
{
    m_bridge->cardShown();
    if (m_bridge->isWaiting())
        QTRY_VERIFY(m_bridge->isArmed());
    m_bridge->approve();
}

void TestScriptApproval::eachRequestIsAnsweredOnce_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<bool>>("answersA");
    QTest::addColumn<QList<bool>>("answersB");
    const QList<bool> none, yes{true}, no{false};
    QTest::newRow("approve") << QStringList{"ask A", "approve"} << yes << none;
    QTest::newRow("approve twice") << QStringList{"ask A", "approve", "approve"} << yes << none;
    QTest::newRow("approve then cancel") << QStringList{"ask A", "approve", "deny"} << yes << none;
    QTest::newRow("cancel") << QStringList{"ask A", "deny"} << no << none;
    QTest::newRow("newer request") << QStringList{"ask A", "ask B", "approve"} << no << yes;
    QTest::newRow("run cancelled") << QStringList{"ask A", "idle", "approve"} << no << none;
    QTest::newRow("state moves on") << QStringList{"ask A", "executing", "deny"} << no << none;
    QTest::newRow("answer with nothing asked") << QStringList{"approve", "deny"} << none << none;
    QTest::newRow("after approval the state moves on") << QStringList{"ask A", "approve", "executing"} << yes << none;
}

void TestScriptApproval::eachRequestIsAnsweredOnce()
{
    QFETCH(QStringList, steps);
    for (const QString &step : steps) {
        if (step.startsWith(QLatin1String("ask ")))
            ask(step.mid(4));
        else if (step == QLatin1String("approve"))
            approveShownCard();
        else if (step == QLatin1String("deny"))
            m_bridge->deny();
        else if (step == QLatin1String("idle"))
            m_state->setRodazState(RodazExecutionState::idle());
        else if (step == QLatin1String("executing"))
            m_state->setRodazState(RodazExecutionState::executing(1));
    }
    QTEST(m_answers.value(QStringLiteral("A")), "answersA");
    QTEST(m_answers.value(QStringLiteral("B")), "answersB");
    QVERIFY(!m_bridge->isWaiting() || m_state->rodazState().kind == RodazExecutionState::Kind::awaitingPermission);
}

void TestScriptApproval::aCancelledRunIsAnsweredFalse()
{
    // Through the coordinator, as the pipeline asks: cancelling the run
    // (Escape, the stop button) answers the waiting request.
    RodazCoordinator rodaz;
    rodaz.setAppState(m_state);
    m_bridge->install(&rodaz);
    rodaz.handleTranscript(QStringLiteral("open the calculator"));
    QVERIFY(rodaz.onPermissionRequest);

    QList<bool> answers;
    m_state->setRodazState(RodazExecutionState::awaitingPermission(QStringLiteral("gnome-calculator &"), QString(),
                                                                    ScriptType::shellScript));
    rodaz.onPermissionRequest(QStringLiteral("open the calculator"), QStringLiteral("gnome-calculator &"), QString(),
                              ScriptType::shellScript, QString(),
                              [&answers](bool approved) { answers.append(approved); });
    QVERIFY(m_bridge->isWaiting());
    rodaz.cancelPipeline();
    QCOMPARE(answers, QList<bool>{false});
    QVERIFY(!m_bridge->isPresented());
    m_bridge->approve();
    QCOMPARE(answers, QList<bool>{false});

    // A request that arrives after the run was cancelled is refused at once.
    rodaz.onPermissionRequest(QStringLiteral("open the calculator"), QStringLiteral("x"), QString(),
                              ScriptType::shellScript, QString(),
                              [&answers](bool approved) { answers.append(approved); });
    QCOMPARE(answers, (QList<bool>{false, false}));
    QVERIFY(!m_bridge->isWaiting());
}

void TestScriptApproval::theCardShowsTheAskingRunsCommand()
{
    RodazCoordinator rodaz;
    rodaz.setAppState(m_state);
    m_bridge->install(&rodaz);
    QSignalSpy presented(m_bridge.get(), &ScriptApprovalBridge::presentRequested);

    // A typed command (or a re-run): the live transcript holds an older
    // dictation; the command comes with the request.
    m_state->setLiveTranscript(QStringLiteral("an older dictation"));
    m_state->setRodazState(RodazExecutionState::awaitingPermission(QStringLiteral("rm -rf ~/.local/share/Trash/*"),
                                                                    QStringLiteral("Empties the trash"),
                                                                    ScriptType::shellScript));
    rodaz.onPermissionRequest(QStringLiteral("empty the trash"), QStringLiteral("rm -rf ~/.local/share/Trash/*"),
                              QStringLiteral("Empties the trash"), ScriptType::shellScript, QString(), [](bool) {});
    QCOMPARE(m_bridge->userCommand(), QStringLiteral("empty the trash"));
    QCOMPARE(m_bridge->script(), QStringLiteral("rm -rf ~/.local/share/Trash/*"));
    QCOMPARE(m_bridge->explanation(), QStringLiteral("Empties the trash"));
    QCOMPARE(presented.count(), 1);

    // The transcript changing later does not change the card.
    m_state->setLiveTranscript(QStringLiteral("something else"));
    QCOMPARE(m_bridge->userCommand(), QStringLiteral("empty the trash"));
}

void TestScriptApproval::badgeFollowsTheScriptType_data()
{
    QTest::addColumn<ScriptType>("type");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("label");
    QTest::newRow("AppleScript") << ScriptType::appleScript << "applescript" << "APPLESCRIPT";
    QTest::newRow("shell") << ScriptType::shellScript << "terminal" << "SHELL";
    QTest::newRow("combined") << ScriptType::combined << "gearshape.2" << "COMBINED";
}

void TestScriptApproval::badgeFollowsTheScriptType()
{
    QFETCH(ScriptType, type);
    m_state->setRodazState(RodazExecutionState::awaitingPermission(QStringLiteral("s"), QString(), type));
    QTEST(m_bridge->scriptTypeIcon(), "icon");
    QTEST(m_bridge->scriptTypeLabel(), "label");
}

// The run checks each script once and hands its warning with the request;
// the card shows that one and checks nothing itself.
void TestScriptApproval::warningIsTheOneTheRunFound()
{
    ask(QStringLiteral("A"), QStringLiteral("ls ~/Documents"));
    QVERIFY(m_bridge->safetyWarning().isEmpty());
    const QString warning = QStringLiteral("This script runs commands that cannot be checked before it runs: "
                                           "a program given code the check cannot read");
    ask(QStringLiteral("B"), QStringLiteral("python3 -c 'print(1)'"), warning);
    QCOMPARE(m_bridge->safetyWarning(), warning);
    // A script the check would refuse, handed without a warning: shown as handed.
    ask(QStringLiteral("C"), QStringLiteral("sudo   RM -rf /"));
    QVERIFY(m_bridge->safetyWarning().isEmpty());
    ask(QStringLiteral("D"), QStringLiteral("x"), warning);
    m_state->setRodazState(RodazExecutionState::idle());
    QVERIFY(m_bridge->safetyWarning().isEmpty());
}

void TestScriptApproval::goneBridgeRefuses()
{
    RodazCoordinator rodaz;
    rodaz.setAppState(m_state);
    m_bridge->install(&rodaz);
    ask(QStringLiteral("A"));
    m_bridge.reset(); // a waiting run is answered, never left suspended
    QCOMPARE(m_answers.value(QStringLiteral("A")), QList<bool>{false});
    QList<bool> answers;
    rodaz.onPermissionRequest(QStringLiteral("open the calculator"), QStringLiteral("x"), QString(),
                              ScriptType::shellScript, QString(),
                              [&answers](bool approved) { answers.append(approved); });
    QCOMPARE(answers, QList<bool>{false});
}

void TestScriptApproval::executeCountsOnlyOnceTheCardWasShownAWhile()
{
    ask(QStringLiteral("A"));
    // Before the card is fully shown, and right after: nothing.
    m_bridge->approve();
    m_bridge->cardShown();
    m_bridge->approve();
    QVERIFY(m_bridge->isWaiting());
    QVERIFY(m_answers.value(QStringLiteral("A")).isEmpty());

    QTRY_VERIFY(m_bridge->isArmed());
    // A newer request starts over.
    ask(QStringLiteral("B"));
    QVERIFY(!m_bridge->isArmed());
    m_bridge->approve();
    QVERIFY(m_answers.value(QStringLiteral("B")).isEmpty());
    approveShownCard();
    QCOMPARE(m_answers.value(QStringLiteral("A")), QList<bool>{false});
    QCOMPARE(m_answers.value(QStringLiteral("B")), QList<bool>{true});
    QVERIFY(!m_bridge->isArmed());
}

void TestScriptApproval::theCardShowsTheWholeScript_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<QString>("lastLine");
    QString lines;
    for (int i = 1; i <= 1000; ++i)
        lines += QStringLiteral("echo %1\n").arg(i);
    QTest::newRow("short") << QStringLiteral("echo hi\nls") << 2 << QStringLiteral("ls");
    QTest::newRow("many lines") << lines << 1000 << QStringLiteral("echo 1000");
    // What ran in the end when the card cut the script after its start.
    QString huge(2 * 1000 * 1000, u'#');
    huge += QStringLiteral("\nrm -rf ~/Documents");
    QTest::newRow("megabytes, then a last line") << huge << 2 << QStringLiteral("rm -rf ~/Documents");
}

void TestScriptApproval::theCardShowsTheWholeScript()
{
    QFETCH(QString, script);
    ask(QStringLiteral("A"), script);
    QCOMPARE(m_bridge->script(), script);
    ScriptLineModel *lines = m_bridge->scriptLines();
    QTRY_VERIFY(lines->isReady());
    QCOMPARE(lines->script(), script);
    QTEST(lines->lineCount(), "lineCount");
    QTEST(lines->rowText(lines->rowCount() - 1), "lastLine");

    // Gone with the request.
    m_state->setRodazState(RodazExecutionState::idle());
    QCOMPARE(lines->rowCount(), 0);
}

void TestScriptApproval::anotherScriptIsReadAfresh()
{
    // "Execute" counts only once the card has shown a script for a while: a
    // script that takes the place of the shown one while the same run
    // waits starts the delay over, and so does one still being split.
    ask(QStringLiteral("A"));
    m_bridge->cardShown();
    QTRY_VERIFY(m_bridge->isArmed());
    QString huge;
    while (huge.size() < 4 * 1024 * 1024)
        huge += QStringLiteral("echo another line of the script\n");
    m_state->setRodazState(RodazExecutionState::awaitingPermission(huge, QStringLiteral("Says hi"),
                                                                    ScriptType::shellScript));
    QVERIFY(!m_bridge->isArmed());
    QVERIFY(!m_bridge->scriptLines()->isReady());
    m_bridge->cardShown();
    m_bridge->approve();
    QVERIFY(m_answers.value(QStringLiteral("A")).isEmpty());
    QTRY_VERIFY(m_bridge->scriptLines()->isReady());
    QVERIFY(!m_bridge->isArmed());
    QTRY_VERIFY(m_bridge->isArmed());
    m_bridge->approve();
    QCOMPARE(m_answers.value(QStringLiteral("A")), QList<bool>{true});
}

void TestScriptApproval::hiddenCharactersShowOnTheCard()
{
    // A right-to-left override makes "txt.exe" read "exe.txt"; the card
    // writes it out in the script, the explanation and the command.
    const QString script = QStringLiteral("mv notes.txt \u202Etxt.exe\nls");
    m_state->setRodazState(RodazExecutionState::awaitingPermission(
        script, QStringLiteral("Renames \u202Etxt.exe"), ScriptType::shellScript));
    m_bridge->request(QStringLiteral("rename \u2066it"), script, QString(), ScriptType::shellScript, QString(),
                      [](bool) {});
    ScriptLineModel *lines = m_bridge->scriptLines();
    QCOMPARE(lines->rowText(0), QStringLiteral("mv notes.txt \u27E8U+202E\u27E9txt.exe"));
    QCOMPARE(m_bridge->explanation(), QStringLiteral("Renames \u27E8U+202E\u27E9txt.exe"));
    QCOMPARE(m_bridge->userCommand(), QStringLiteral("rename \u27E8U+2066\u27E9it"));
    // What runs is the script itself.
    QCOMPARE(m_bridge->script(), script);
}

QTEST_GUILESS_MAIN(TestScriptApproval)
#include "tst_script_approval.moc"
