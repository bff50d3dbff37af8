// The script on the approval card, row by row: every line of it shows, a
// script of megabytes is split without holding up the main thread, hidden
// characters are written out, and a selection over many rows gives the
// script's own characters.

#include "Core/VisibleText.h"
#include "MainThreadWatchdog.h"
#include "Views/Overlays/ScriptLineModel.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

constexpr qint64 kStallBoundMs = 100;

QStringList rowTexts(const ScriptLineModel &lines)
{
    QStringList rows;
    for (int row = 0; row < lines.rowCount(); ++row)
        rows << lines.rowText(row);
    return rows;
}

QList<bool> continued(const ScriptLineModel &lines)
{
    QList<bool> flags;
    for (int row = 0; row < lines.rowCount(); ++row)
        flags << lines.index(row).data(ScriptLineModel::ContinuedRole).toBool();
    return flags;
}

// About 4 MB of script: numbered echo lines.
QString manyLines(int *count)
{
    QString script;
    int n = 0;
    while (script.size() < 4 * 1024 * 1024) {
        ++n;
        script += QStringLiteral("echo \"step %1 of the long script\"\n").arg(n);
    }
    *count = n;
    return script;
}

} // namespace

class TestScriptLines : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hiddenCharactersAreWrittenOut_data();
    void hiddenCharactersAreWrittenOut();
    void scriptIsSplitIntoRows_data();
    void scriptIsSplitIntoRows();
    void theLastLineOfALongScriptShows_data();
    void theLastLineOfALongScriptShows();
    void aNewerScriptWins();
    void selectionGivesTheScriptsOwnText();
    void copyGivesTheSelectionOrTheWholeScript();
    void modelKeepsItsContract();
};

void TestScriptLines::hiddenCharactersAreWrittenOut_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << QStringLiteral("echo hi\tthere\n") << QStringLiteral("echo hi\tthere\n");
    QTest::newRow("right-to-left override")
        << QStringLiteral("# \u202Etxt.exe\u202C") << QStringLiteral("# \u27E8U+202E\u27E9txt.exe\u27E8U+202C\u27E9");
    QTest::newRow("isolates") << QStringLiteral("a\u2066b\u2069") << QStringLiteral("a\u27E8U+2066\u27E9b\u27E8U+2069\u27E9");
    QTest::newRow("zero width and marks") << QStringLiteral("r\u200Bm \u200F-rf")
                                          << QStringLiteral("r\u27E8U+200B\u27E9m \u27E8U+200F\u27E9-rf");
    QTest::newRow("byte-order mark") << QStringLiteral("\uFEFFls") << QStringLiteral("\u27E8U+FEFF\u27E9ls");
    QTest::newRow("carriage return and escape")
        << QStringLiteral("ls\r\x1B[2K") << QStringLiteral("ls\u27E8U+000D\u27E9\u27E8U+001B\u27E9[2K");
    QTest::newRow("letters of any script stay") << QStringLiteral("שלום é 😀") << QStringLiteral("שלום é 😀");
}

void TestScriptLines::hiddenCharactersAreWrittenOut()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(VisibleText::of(text), shown);
    // The card shows the same.
    ScriptLineModel lines;
    lines.setScript(text);
    QCOMPARE(rowTexts(lines).join(u'\n'), shown.endsWith(u'\n') ? shown.chopped(1) : shown);
}

void TestScriptLines::scriptIsSplitIntoRows_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QList<bool>>("continued");
    QTest::addColumn<int>("lineCount");

    QTest::newRow("lines") << QStringLiteral("echo a\necho b") << 40 << QStringList{"echo a", "echo b"}
                           << QList<bool>{false, false} << 2;
    QTest::newRow("last line break opens no line")
        << QStringLiteral("echo a\n") << 40 << QStringList{"echo a"} << QList<bool>{false} << 1;
    QTest::newRow("empty lines stay") << QStringLiteral("a\n\nb") << 40 << QStringList{"a", "", "b"}
                                      << QList<bool>{false, false, false} << 3;
    QTest::newRow("only a line break") << QStringLiteral("\n") << 40 << QStringList{""} << QList<bool>{false} << 1;
    QTest::newRow("empty") << QString() << 40 << QStringList{} << QList<bool>{} << 0;
    QTest::newRow("long line goes on") << QStringLiteral("abcdefghij\nk") << 4
                                       << QStringList{"abcd", "efgh", "ij", "k"}
                                       << QList<bool>{false, true, true, false} << 2;
    QTest::newRow("written-out characters take their width")
        << QStringLiteral("ab\u200Bcd") << 10 << QStringList{"ab\u27E8U+200B\u27E9", "cd"} << QList<bool>{false, true}
        << 1;
    QTest::newRow("a pair of surrogates is never cut")
        << QStringLiteral("a😀b") << 2 << QStringList{"a😀", "b"} << QList<bool>{false, true} << 1;
    QTest::newRow("tabs move to the next stop")
        << QStringLiteral("\tab\tcdef") << 8 << QStringList{"\tab\t", "cdef"} << QList<bool>{false, true} << 1;
    QTest::newRow("carriage return is written out")
        << QStringLiteral("echo a\r\necho b") << 40 << QStringList{"echo a\u27E8U+000D\u27E9", "echo b"}
        << QList<bool>{false, false} << 2;
}

void TestScriptLines::scriptIsSplitIntoRows()
{
    QFETCH(QString, script);
    QFETCH(int, columns);
    ScriptLineModel lines;
    lines.setColumns(columns);
    lines.setScript(script);
    QVERIFY(lines.isReady());
    QTEST(rowTexts(lines), "rows");
    QTEST(continued(lines), "continued");
    QTEST(lines.lineCount(), "lineCount");
}

void TestScriptLines::theLastLineOfALongScriptShows_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<QString>("lastRow");

    int count = 0;
    const QString lines = manyLines(&count);
    QTest::newRow("4 MB of lines") << lines << count << QStringLiteral("echo \"step %1 of the long script\"").arg(count);
    // One line of 4 MB, cut every 50 characters; the end is marked.
    QString oneLine(4 * 1000 * 1000, u'x');
    oneLine += QStringLiteral("; rm -rf ~/x");
    const int rows = int((oneLine.size() + 49) / 50);
    QTest::newRow("one line of 4 MB") << oneLine << rows << oneLine.right(oneLine.size() - qsizetype(rows - 1) * 50);
}

void TestScriptLines::theLastLineOfALongScriptShows()
{
    QFETCH(QString, script);
    ScriptLineModel lines;
    lines.setColumns(50);
    QSignalSpy ready(&lines, &ScriptLineModel::readyChanged);

    MainThreadWatchdog watchdog;
    QElapsedTimer call;
    call.start();
    lines.setScript(script);
    const qint64 callMs = call.elapsed();
    // Split on a pool thread: the list is empty until it is done.
    QVERIFY(!lines.isReady());
    QCOMPARE(lines.rowCount(), 0);
    QTRY_VERIFY(lines.isReady());
    QVERIFY2(callMs < kStallBoundMs, qPrintable(QString::number(callMs)));
    QVERIFY2(watchdog.worstMs() < kStallBoundMs, qPrintable(QString::number(watchdog.worstMs())));

    QTEST(lines.rowCount(), "rowCount");
    QTEST(lines.rowText(lines.rowCount() - 1), "lastRow");
    QCOMPARE(lines.script(), script);
    QCOMPARE(ready.count(), 2);
}

void TestScriptLines::aNewerScriptWins()
{
    // A long script still being split is replaced by a short one: the rows
    // show the short one, now and after the split of the long one ends.
    int count = 0;
    ScriptLineModel lines;
    lines.setScript(manyLines(&count));
    QVERIFY(!lines.isReady());
    lines.setScript(QStringLiteral("echo short"));
    QVERIFY(lines.isReady());
    QCOMPARE(rowTexts(lines), QStringList{QStringLiteral("echo short")});
    // Another long one, then the width changes: the rows follow the last.
    lines.setScript(manyLines(&count));
    lines.setColumns(20);
    QTRY_VERIFY(lines.isReady());
    QCOMPARE(lines.rowText(0), QStringLiteral("echo \"step 1 of the "));
    // Nothing arrives later to undo it.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QCOMPARE(lines.rowText(0), QStringLiteral("echo \"step 1 of the "));
}

void TestScriptLines::selectionGivesTheScriptsOwnText()
{
    ScriptLineModel lines;
    lines.setColumns(10);
    // Rows: "echo one", "# ⟨U+202E⟩" + "txt.exe", "ls".
    const QString script = QStringLiteral("echo one\n# \u202Etxt.exe\nls");
    lines.setScript(script);
    QCOMPARE(rowTexts(lines), (QStringList{"echo one", "# \u27E8U+202E\u27E9", "txt.exe", "ls"}));
    QSignalSpy changed(&lines, &ScriptLineModel::selectionChanged);

    // From "one" on the first row to the middle of the last line.
    lines.select(0, 5, 3, 1);
    QCOMPARE(lines.selectedText(), QStringLiteral("one\n# \u202Etxt.exe\nl"));
    QVERIFY(lines.hasSelection());
    QCOMPARE(changed.count(), 1);
    const auto selected = [&](int row) {
        const QModelIndex index = lines.index(row);
        return QPair<int, int>(index.data(ScriptLineModel::SelectedFromRole).toInt(),
                               index.data(ScriptLineModel::SelectedToRole).toInt());
    };
    QCOMPARE(selected(0), qMakePair(5, 8));
    QCOMPARE(selected(1), qMakePair(0, 10));
    QCOMPARE(selected(2), qMakePair(0, 7));
    QCOMPARE(selected(3), qMakePair(0, 1));

    // Backwards, and from inside a written-out character: it counts whole.
    lines.select(1, 4, 1, 1);
    QCOMPARE(lines.selectedText(), QStringLiteral(" "));
    lines.select(1, 2, 1, 7);
    QCOMPARE(lines.selectedText(), QStringLiteral("\u202E"));
    QCOMPARE(selected(1), qMakePair(2, 10));
    QCOMPARE(selected(0), qMakePair(-1, -1));

    // Past the last row: to the end.
    lines.select(3, 0, 4, 0);
    QCOMPARE(lines.selectedText(), QStringLiteral("ls"));
    lines.selectAll();
    QCOMPARE(lines.selectedText(), script);
    lines.clearSelection();
    QVERIFY(!lines.hasSelection());
    QCOMPARE(selected(3), qMakePair(-1, -1));

    // A new script starts without a selection.
    lines.selectAll();
    lines.setScript(QStringLiteral("echo other"));
    QVERIFY(!lines.hasSelection());
}

void TestScriptLines::copyGivesTheSelectionOrTheWholeScript()
{
    ScriptLineModel lines;
    QStringList copied;
    lines.setCopyToClipboard([&copied](const QString &text) { copied << text; });
    const QString script = QStringLiteral("echo \u202Eone\necho two");
    lines.setScript(script);
    lines.copy();
    lines.select(1, 5, 1, 8);
    lines.copy();
    QCOMPARE(copied, (QStringList{script, QStringLiteral("two")}));
}

void TestScriptLines::modelKeepsItsContract()
{
    ScriptLineModel lines;
    QAbstractItemModelTester tester(&lines, QAbstractItemModelTester::FailureReportingMode::QtTest);
    lines.setScript(QStringLiteral("echo a\necho b\n"));
    lines.select(0, 2, 1, 3);
    lines.setColumns(3);
    int count = 0;
    lines.setScript(manyLines(&count));
    QTRY_VERIFY(lines.isReady());
    lines.selectAll();
    lines.setScript(QString());
    QCOMPARE(lines.rowCount(), 0);
}

QTEST_GUILESS_MAIN(TestScriptLines)
#include "tst_script_lines.moc"
