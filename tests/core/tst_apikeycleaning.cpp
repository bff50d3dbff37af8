/*
 * Pins down how cleanApiKey treats a typed or pasted key, through one table of cases. Each row
 * gives the raw input, whether it should be accepted and the key expected back, and the same
 * checks run once per row. White space at the ends is expected to go, a control character left
 * inside to cause a refusal, and a refusal to come with an error and an empty key.
 */
#include "Core/ApiKeyCleaning.h"

#include <QtTest>

class TestApiKeyCleaning : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleaning_data();
    void cleaning();
};

void TestApiKeyCleaning::cleaning_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("key");

    const QString key = QStringLiteral("gsk_abc123XYZ");
    QTest::newRow("plain key") << key << true << key;
    QTest::newRow("spaces around") << QStringLiteral("  gsk_abc123XYZ   ") << true << key;
    QTest::newRow("tabs around") << QStringLiteral("\tgsk_abc123XYZ\t") << true << key;
    QTest::newRow("line break after (copied line)") << QStringLiteral("gsk_abc123XYZ\n") << true << key;
    QTest::newRow("windows line breaks around") << QStringLiteral("\r\ngsk_abc123XYZ\r\n") << true << key;
    QTest::newRow("no-break space and next-line around")
        << (QChar(0x00A0) + key + QChar(0x0085)) << true << key;
    // Nothing typed is accepted rather than refused; here and in the next row the empty key sets
    // it apart from a real one.
    QTest::newRow("empty") << QString() << true << QString();
    QTest::newRow("white space only") << QStringLiteral(" \t\r\n ") << true << QString();
    QTest::newRow("line break inside") << QStringLiteral("gsk_abc\n123XYZ") << false << QString();
    QTest::newRow("header injection") << QStringLiteral("gsk_abc\r\nX-Evil: 1") << false << QString();
    QTest::newRow("tab inside") << QStringLiteral("gsk_abc\t123") << false << QString();
    // Inside one literal, \0 followed by 123 would be read as octal \012 and a 3, so the NUL is
    // joined in as a QChar.
    QTest::newRow("NUL inside") << (QStringLiteral("gsk_abc") + QChar(0) + QStringLiteral("123")) << false
                                << QString();
    QTest::newRow("escape inside") << QStringLiteral("gsk_\x1b[0mabc") << false << QString();
    QTest::newRow("DEL inside") << QStringLiteral("gsk_abc\x7f") << false << QString();
    QTest::newRow("C1 control inside") << (QStringLiteral("gsk_") + QChar(0x009B) + QStringLiteral("abc")) << false
                                       << QString();
    QTest::newRow("space inside is kept") << QStringLiteral(" gsk abc ") << true << QStringLiteral("gsk abc");
    QTest::newRow("non-ASCII letters are kept") << QStringLiteral("clé-ü") << true << QStringLiteral("clé-ü");
}

void TestApiKeyCleaning::cleaning()
{
    QFETCH(QString, input);
    QFETCH(bool, accepted);
    QFETCH(QString, key);

    const CleanedApiKey cleaned = cleanApiKey(input);
    QCOMPARE(cleaned.isAccepted(), accepted);
    QCOMPARE(cleaned.key, key);
    // Refused rows expect an empty key too, so isEmpty() must hold for them as well; isAccepted()
    // tells them from blank input.
    QCOMPARE(cleaned.isEmpty(), key.isEmpty());
    if (accepted)
        QVERIFY(cleaned.error.isEmpty());
    else
        QVERIFY(!cleaned.error.isEmpty());
    // A refused key's message never repeats what was typed.
    QVERIFY(!cleaned.error.contains(QStringLiteral("gsk")));
}

QTEST_GUILESS_MAIN(TestApiKeyCleaning)
#include "tst_apikeycleaning.moc"
