// Fonts are bundled and registered; every symbol name the views use draws a
// glyph of the bundled symbol font, an unknown one draws nothing and is
// logged once; the tray menu gets its icons from the same table.

#include "LogCapture.h"
#include "Design/Fonts.h"
#include "Design/Symbols.h"

#include <QImage>
#include <QRawFont>
#include <QTest>

// Checks the symbol table from both ends: every entry must have a glyph in the font file, and a
// sample of names must be found in the table. initTestCase() registers the fonts, and Qt Test runs
// it once before the other slots. The remaining tests cover the font family of each role, the log
// output for unknown names and the pixels of a drawn icon.
class TestSymbols : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void bundledFamilies_data();
    void bundledFamilies();
    void everyEntryHasAGlyph();
    void tableIsSortedAndUnique();
    void namesTheViewsUse_data();
    void namesTheViewsUse();
    void unknownNameDrawsNothingAndLogsOnce();
    void menuIcons();
};

void TestSymbols::initTestCase()
{
    Fonts::registerBundled();
}

void TestSymbols::bundledFamilies_data()
{
    // Roles travel as int and are cast back in bundledFamilies(), so the enum needs no metatype.
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("family");
    QTest::newRow("system") << int(Fonts::Role::System) << "Inter";
    QTest::newRow("rounded") << int(Fonts::Role::Rounded) << "Quicksand";
    QTest::newRow("mono") << int(Fonts::Role::Mono) << "JetBrains Mono";
    QTest::newRow("symbols") << int(Fonts::Role::Symbols) << "Material Icons";
}

void TestSymbols::bundledFamilies()
{
    QFETCH(int, role);
    QFETCH(QString, family);
    QCOMPARE(Fonts::family(Fonts::Role(role)), family);
}

void TestSymbols::everyEntryHasAGlyph()
{
    // Loaded straight from the resource file, not by family name, so no fallback font can stand in
    // for a missing glyph.
    const QRawFont font(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"), 24);
    QVERIFY(font.isValid());
    for (const QString &name : Symbols::names()) {
        const char32_t code = Symbols::codePoint(name);
        QVERIFY2(font.supportsCharacter(uint(code)), qPrintable(name));
        // fromUcs4 makes a surrogate pair of a code point above U+FFFF, so the comparison holds
        // for those too.
        QCOMPARE(Symbols::glyph(name), QString::fromUcs4(&code, 1));
    }
}

// The lookup is a binary search.
void TestSymbols::tableIsSortedAndUnique()
{
    const QStringList names = Symbols::names();
    // Without a minimum size, an empty table would pass the loops here and in
    // everyEntryHasAGlyph() with nothing checked.
    QVERIFY(names.size() > 50);
    // Strictly less covers both order and duplicates. The order is by bytes, not by locale, so
    // "eye" comes before "eye.slash".
    for (int i = 1; i < names.size(); ++i)
        QVERIFY2(qstrcmp(names.at(i - 1).toLatin1(), names.at(i).toLatin1()) < 0, qPrintable(names.at(i)));
    for (const QString &name : names)
        QVERIFY2(Symbols::contains(name), qPrintable(name));
}

// A sample across the screens: modes, tabs, rail, toasts, overlays, setup.
void TestSymbols::namesTheViewsUse_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : {"mic.fill", "wand.and.stars", "terminal.fill", "checkmark.circle.fill",
                             "xmark.circle.fill", "exclamationmark.triangle.fill", "trash.fill", "globe",
                             "house.fill", "list.bullet", "gearshape.fill", "questionmark.circle", "cpu",
                             "command", "info.circle", "eye", "eye.slash", "doc.on.doc", "stop.fill",
                             "play.fill", "waveform", "chevron.left", "arrow.counterclockwise", "power",
                             "lock.shield", "bolt.shield", "app.badge.fill", "circle.dotted",
                             "exclamationmark.bubble", "chevron.left.forwardslash.chevron.right"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestSymbols::namesTheViewsUse()
{
    QFETCH(QString, name);
    QVERIFY(!Symbols::glyph(name).isEmpty());
}

void TestSymbols::unknownNameDrawsNothingAndLogsOnce()
{
    // The capture must exist before the first lookup, as only that one logs. menuIcons() asks for
    // the same unknown name and is declared later, so it cannot use up the message first.
    LogCapture log("orvel.design");
    QVERIFY(Symbols::glyph(QStringLiteral("no.such.symbol")).isEmpty());
    QVERIFY(Symbols::glyph(QStringLiteral("no.such.symbol")).isEmpty());
    QVERIFY(Symbols::glyph(QStringLiteral("another.unknown")).isEmpty());
    QCOMPARE(log.count(QStringLiteral("no.such.symbol")), 1);
    QCOMPARE(log.count(QStringLiteral("another.unknown")), 1);
    // No name is not an unknown name.
    QVERIFY(Symbols::glyph(QString()).isEmpty());
    // One line for each of the two unknown names, and none for the empty one.
    QCOMPARE(log.lines().size(), 2);
}

void TestSymbols::menuIcons()
{
    const QIcon icon = Symbols::icon(QStringLiteral("mic.fill"), Qt::white, 32);
    QVERIFY(!icon.isNull());
    // An icon can be non-null and still blank, so the drawn pixels are counted. Only those more
    // than half opaque count, which leaves out faint antialiased edges.
    const QImage image = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
    QVERIFY2(inked > 40, qPrintable(QString::number(inked)));
    QVERIFY(Symbols::icon(QStringLiteral("no.such.symbol"), Qt::white).isNull());
}

// Pixmaps need a GUI application, so the guiless main would not do here.
QTEST_MAIN(TestSymbols)
#include "tst_symbols.moc"
