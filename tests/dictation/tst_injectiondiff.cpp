/*
 * Checks the step that turns a growing transcript into keyboard corrections: from the words
 * already typed and the new text, compute() yields a number of characters to delete, the text to
 * type after that, and the word list to pass in next time. A table covers single steps, one row
 * per situation. A second test chains several updates, feeding each result into the next call, and
 * compares a simulated window with the transcript after every step.
 */
#include "Services/Dictation/StreamingInjectionDiff.h"

#include <QtTest>

class TestInjectionDiff : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void diff_data();
    void diff();
    void aSequenceOfUpdatesLeavesTheFinalText();
};

void TestInjectionDiff::diff_data()
{
    // The first two columns are the input of compute(), the other three the expected result. The
    // data function and the QFETCH calls in diff() must agree on these names and types.
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("newText");
    QTest::addColumn<int>("deletes");
    QTest::addColumn<QString>("typedText");
    QTest::addColumn<QStringList>("after");

    QTest::newRow("first words") << QStringList() << "hello world" << 0 << "hello world" << QStringList({"hello", "world"});
    QTest::newRow("identical") << QStringList({"we", "will"}) << "we will" << 0 << "" << QStringList({"we", "will"});
    QTest::newRow("identical, other spacing") << QStringList({"we", "will"}) << "  we\n will \t" << 0 << ""
                                              << QStringList({"we", "will"});
    QTest::newRow("words added") << QStringList({"we", "will"}) << "we will meet" << 0 << " meet"
                                 << QStringList({"we", "will", "meet"});
    // Words are compared whole: "we will" is common, so " meet" goes with its leading space, 5
    // characters, although "me" would match too.
    QTest::newRow("last word corrected and more added")
        << QStringList({"we", "will", "meet"}) << "we will meat today" << 5 << " meat today"
        << QStringList({"we", "will", "meat", "today"});
    QTest::newRow("trailing words dropped") << QStringList({"a", "b", "c"}) << "a b" << 2 << "" << QStringList({"a", "b"});
    QTest::newRow("first word changed") << QStringList({"hello", "there"}) << "yellow there" << 11 << "yellow there"
                                        << QStringList({"yellow", "there"});
    // Blank text deletes nothing, unlike a shorter text that still has words.
    QTest::newRow("only spaces and line breaks") << QStringList({"keep", "me"}) << " \n\t " << 0 << ""
                                                 << QStringList({"keep", "me"});
    // Deletions count visible characters, not code units: a space plus the four of the accented
    // word make 5, while the string holds 6 code units there.
    QTest::newRow("combining accent counts once")
        << QStringList({"the", QString::fromUtf8("cafe\u0301")}) << "the cat" << 5 << " cat" << QStringList({"the", "cat"});
    // The list keeps the spelling that was typed, here the decomposed one, because the window
    // still contains it.
    QTest::newRow("canonically equal word kept")
        << QStringList({QString::fromUtf8("cafe\u0301")}) << QString::fromUtf8("caf\u00e9 au lait") << 0 << " au lait"
        << QStringList({QString::fromUtf8("cafe\u0301"), "au", "lait"});
    QTest::newRow("emoji is one character") << QStringList({"ok", QString::fromUtf8("👍🏽")}) << "ok" << 2 << ""
                                            << QStringList({"ok"});
}

void TestInjectionDiff::diff()
{
    QFETCH(QStringList, typed);
    QFETCH(QString, newText);
    QFETCH(int, deletes);
    QFETCH(QString, typedText);
    QFETCH(QStringList, after);
    const StreamingInjectionDiff d = StreamingInjectionDiff::compute(typed, newText);
    QCOMPARE(d.deleteCount, deletes);
    QCOMPARE(d.textToType, typedText);
    QCOMPARE(d.typedWords, after);
}

// Replaying the corrections on a plain text buffer, as the focused window
// would see them, always ends in the final transcript.
void TestInjectionDiff::aSequenceOfUpdatesLeavesTheFinalText()
{
    // Going from "so we will meet" to "so we'll meet" keeps only "so", deletes 13 characters and
    // types " we'll meet". The last update is shorter than the one before it, so it only deletes.
    const QStringList updates = {"so", "so we", "so we will meet", "so we'll meet", "so we'll meet at noon", "so we'll"};
    QStringList typed;
    QString window;
    for (const QString &update : updates) {
        const auto d = StreamingInjectionDiff::compute(typed, update);
        window.chop(d.deleteCount); // plain ASCII here: one backspace, one code unit
        window += d.textToType;
        // The next diff must start from what the window now holds, otherwise its delete count
        // would refer to other text.
        typed = d.typedWords;
        QCOMPARE(window, StreamingInjectionDiff::words(update).join(' '));
    }
}

QTEST_GUILESS_MAIN(TestInjectionDiff)
#include "tst_injectiondiff.moc"
