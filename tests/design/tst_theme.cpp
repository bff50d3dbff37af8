// The palette's exact values and the look tables the controls switch on.

#include "Design/Theme.h"

#include <QTest>

// Checks Theme's colours and the functions that turn a variant, state, mode, icon name or step
// count into a look. The palette is written out as bytes in one table and read by property name,
// while most later tables take their expected colours from Theme's own accessors. A wrong token
// value therefore shows in tokens(), and a wrong mapping in the test of that mapping. rgba() and
// compareColour() are shared helpers for colours with a fractional alpha.
class TestTheme : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tokens_data();
    void tokens();
    void tokensReachQml();
    void hexConstructor_data();
    void hexConstructor();
    void badgeVariants_data();
    void badgeVariants();
    void keyCapLooks_data();
    void keyCapLooks();
    void toastIconTints_data();
    void toastIconTints();
    void modeColours_data();
    void modeColours();
    void modeSegments();
    void stepPhases_data();
    void stepPhases();
};

namespace {

// QColor stores alpha in 16 bits, so a value such as 0.03 comes back slightly off. That is why
// compareColour() allows a tolerance.
QColor rgba(int r, int g, int b, double alpha)
{
    QColor c(r, g, b);
    c.setAlphaF(float(alpha));
    return c;
}

// Red, green and blue must match exactly. Alpha may differ by less than 0.0005, well under one
// 8-bit step (1 / 255, about 0.0039), so a visibly different alpha still fails. A failed check
// returns only from this helper: the test is marked as failed, but its caller runs on.
void compareColour(const QColor &actual, const QColor &expected)
{
    QCOMPARE(actual.red(), expected.red());
    QCOMPARE(actual.green(), expected.green());
    QCOMPARE(actual.blue(), expected.blue());
    QVERIFY2(qAbs(actual.alphaF() - expected.alphaF()) < 0.0005,
             qPrintable(QStringLiteral("alpha %1, expected %2").arg(actual.alphaF()).arg(expected.alphaF())));
}

} // namespace

void TestTheme::tokens_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("oBg") << "oBg" << rgba(0x09, 0x09, 0x0B, 1);
    QTest::newRow("oBgRaised") << "oBgRaised" << rgba(0x0F, 0x0F, 0x12, 1);
    QTest::newRow("oBgCard") << "oBgCard" << rgba(255, 255, 255, 0.03);
    QTest::newRow("oBgGlass") << "oBgGlass" << rgba(255, 255, 255, 0.04);
    QTest::newRow("oBgGlassStrong") << "oBgGlassStrong" << rgba(255, 255, 255, 0.07);
    QTest::newRow("oBorder") << "oBorder" << rgba(255, 255, 255, 0.06);
    QTest::newRow("oBorderHover") << "oBorderHover" << rgba(255, 255, 255, 0.10);
    QTest::newRow("oBorderFocus") << "oBorderFocus" << rgba(0xFA, 0xCC, 0x15, 0.4);
    QTest::newRow("oText1") << "oText1" << rgba(0xFA, 0xFA, 0xFA, 1);
    QTest::newRow("oText2") << "oText2" << rgba(0xA1, 0xA1, 0xAA, 1);
    QTest::newRow("oText3") << "oText3" << rgba(0x52, 0x52, 0x5B, 1);
    QTest::newRow("oText4") << "oText4" << rgba(0x3F, 0x3F, 0x46, 1);
    QTest::newRow("oAccent") << "oAccent" << rgba(0xFA, 0xCC, 0x15, 1);
    QTest::newRow("oAccentDim") << "oAccentDim" << rgba(0xFA, 0xCC, 0x15, 0.12);
    QTest::newRow("oGreen") << "oGreen" << rgba(0x22, 0xC5, 0x5E, 1);
    QTest::newRow("oGreenDim") << "oGreenDim" << rgba(0x22, 0xC5, 0x5E, 0.12);
    QTest::newRow("oRed") << "oRed" << rgba(0xEF, 0x44, 0x44, 1);
    QTest::newRow("oOrange") << "oOrange" << rgba(0xF9, 0x73, 0x16, 1);
    QTest::newRow("oOrangeDim") << "oOrangeDim" << rgba(0xF9, 0x73, 0x16, 0.10);
    // This token and the two after it lack the 'o' plus capital form, so tokensReachQml() leaves
    // them out of its count.
    QTest::newRow("rodaz") << "rodaz" << rgba(0xDF, 0xF0, 0x00, 1);
    QTest::newRow("llm") << "llm" << rgba(0x60, 0xA5, 0xFA, 1);
    QTest::newRow("modalScrim") << "modalScrim" << rgba(0, 0, 0, 0.6);
}

// Read through the meta-object, as QML reads them.
void TestTheme::tokens()
{
    QFETCH(QString, token);
    QFETCH(QColor, expected);
    Theme theme;
    const QVariant value = theme.property(token.toLatin1().constData());
    // property() returns an invalid variant for a name Theme does not have, so a misspelt or
    // missing token stops here with a clear message.
    QVERIFY2(value.isValid(), "no such token");
    compareColour(value.value<QColor>(), expected);
}

// The C++ accessors and the QML properties are the same nineteen tokens.
void TestTheme::tokensReachQml()
{
    Theme theme;
    QCOMPARE(theme.property("oAccent").value<QColor>(), Theme::oAccent());
    QCOMPARE(theme.property("oBg").value<QColor>(), Theme::oBg());
    int tokens = 0;
    const QMetaObject *meta = theme.metaObject();
    // propertyOffset() skips the properties inherited from the base class.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QByteArray name = meta->property(i).name();
        // The second letter must be a capital, so a property that merely begins with 'o' is not
        // taken for a token. The length check comes first because at(1) needs two characters.
        if (name.size() > 1 && name.startsWith('o') && QChar(QLatin1Char(name.at(1))).isUpper())
            ++tokens;
    }
    // A token added to Theme under this naming needs a new number here as well as a row in
    // tokens_data().
    QCOMPARE(tokens, 19);
}

void TestTheme::hexConstructor_data()
{
    QTest::addColumn<quint32>("hex");
    QTest::addColumn<double>("alpha");
    QTest::addColumn<QColor>("expected");
    // The casts matter: Qt Test checks at run time that each value has exactly the type of its
    // column, and a plain literal would be an int.
    QTest::newRow("accent") << quint32(0xFACC15) << 1.0 << Theme::oAccent();
    QTest::newRow("background") << quint32(0x09090B) << 1.0 << Theme::oBg();
    QTest::newRow("with alpha") << quint32(0xFACC15) << 0.4 << Theme::oBorderFocus();
    // The top byte 0xFF is dropped and 0x22C55E remains. Opacity comes from the alpha argument
    // alone, not from an ARGB-style prefix.
    QTest::newRow("bits above 23 ignored") << quint32(0xFF22C55E) << 1.0 << Theme::oGreen();
    // 1.7 is cut to 1.0, which makes the result equal to the opaque token.
    QTest::newRow("alpha clamped") << quint32(0xEF4444) << 1.7 << Theme::oRed();
}

void TestTheme::hexConstructor()
{
    QFETCH(quint32, hex);
    QFETCH(double, alpha);
    QFETCH(QColor, expected);
    compareColour(Theme::fromHex(hex, alpha), expected);
    // Components are the bytes divided by 255.
    const QColor accent = Theme::fromHex(0xFACC15);
    // 0xFA is 250, and 0xCC is 204, which divided by 255 is 0.8. Called without an alpha, unlike
    // the rows above.
    QCOMPARE(accent.redF(), float(250 / 255.0));
    QCOMPARE(accent.greenF(), float(0.8));
}

void TestTheme::badgeVariants_data()
{
    QTest::addColumn<int>("variant");
    QTest::addColumn<QColor>("fg");
    QTest::addColumn<QColor>("bg");
    QTest::newRow("accent") << int(Theme::Accent) << Theme::oAccent() << Theme::oAccentDim();
    QTest::newRow("green") << int(Theme::Green) << Theme::oGreen() << Theme::oGreenDim();
    QTest::newRow("orange") << int(Theme::Orange) << Theme::oOrange() << Theme::oOrangeDim();
    // The functions take a plain int, so a number outside the enum can arrive. Foreground and
    // background must then fall back together, or the pair would not match.
    QTest::newRow("unknown is accent") << 7 << Theme::oAccent() << Theme::oAccentDim();
}

void TestTheme::badgeVariants()
{
    QFETCH(int, variant);
    QFETCH(QColor, fg);
    QFETCH(QColor, bg);
    QCOMPARE(Theme::badgeForeground(variant), fg);
    QCOMPARE(Theme::badgeBackground(variant), bg);
}

void TestTheme::keyCapLooks_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("border");
    QTest::addColumn<double>("borderWidth");
    QTest::addColumn<QColor>("glow");
    QTest::addColumn<double>("glowRadius");
    // The normal cap has no glow: a transparent colour and radius 0.
    QTest::newRow("normal") << int(Theme::Normal) << Theme::oText1() << Theme::oBgRaised() << Theme::oBorderHover()
                            << 1.0 << QColor(Qt::transparent) << 0.0;
    // The three lit states share one recipe around their own colour: full for the text, alpha 0.15
    // for the background, 0.6 for a border 1.5 wide and 0.2 for a glow of radius 8.
    QTest::newRow("active") << int(Theme::Active) << Theme::oAccent() << rgba(0xFA, 0xCC, 0x15, 0.15)
                            << rgba(0xFA, 0xCC, 0x15, 0.6) << 1.5 << rgba(0xFA, 0xCC, 0x15, 0.2) << 8.0;
    QTest::newRow("success") << int(Theme::Success) << Theme::oGreen() << rgba(0x22, 0xC5, 0x5E, 0.15)
                             << rgba(0x22, 0xC5, 0x5E, 0.6) << 1.5 << rgba(0x22, 0xC5, 0x5E, 0.2) << 8.0;
    QTest::newRow("error") << int(Theme::Error) << Theme::oRed() << rgba(0xEF, 0x44, 0x44, 0.15)
                           << rgba(0xEF, 0x44, 0x44, 0.6) << 1.5 << rgba(0xEF, 0x44, 0x44, 0.2) << 8.0;
}

void TestTheme::keyCapLooks()
{
    QFETCH(int, state);
    const QVariantMap look = Theme::keyCapLook(state);
    QFETCH(QColor, text);
    QFETCH(QColor, background);
    QFETCH(QColor, border);
    QFETCH(double, borderWidth);
    QFETCH(QColor, glow);
    QFETCH(double, glowRadius);
    compareColour(look.value(QStringLiteral("text")).value<QColor>(), text);
    compareColour(look.value(QStringLiteral("background")).value<QColor>(), background);
    compareColour(look.value(QStringLiteral("border")).value<QColor>(), border);
    QCOMPARE(look.value(QStringLiteral("borderWidth")).toDouble(), borderWidth);
    // Alpha is compared for every state, the full colour only when a glow is visible. The red,
    // green and blue behind a fully transparent glow do not matter.
    QCOMPARE(look.value(QStringLiteral("glow")).value<QColor>().alphaF(), glow.alphaF());
    if (glow.alpha() > 0)
        compareColour(look.value(QStringLiteral("glow")).value<QColor>(), glow);
    QCOMPARE(look.value(QStringLiteral("glowRadius")).toDouble(), glowRadius);
}

void TestTheme::toastIconTints_data()
{
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QColor>("tint");
    QTest::newRow("done") << "checkmark.circle.fill" << Theme::oGreen();
    QTest::newRow("deleted") << "trash.fill" << Theme::oRed();
    QTest::newRow("failed") << "xmark.circle.fill" << Theme::oRed();
    QTest::newRow("warning") << "exclamationmark.triangle.fill" << Theme::oOrange();
    QTest::newRow("globe") << "globe" << Theme::oAccent();
    // Without ".fill" the name is a different one and gets the default tint, so matching on the
    // start of the name would break this row.
    QTest::newRow("plain trash") << "trash" << Theme::oAccent();
    QTest::newRow("empty") << "" << Theme::oAccent();
}

void TestTheme::toastIconTints()
{
    QFETCH(QString, icon);
    QFETCH(QColor, tint);
    QCOMPARE(Theme::toastIconColor(icon), tint);
}

void TestTheme::modeColours_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("dictation") << "dictation" << Theme::fromHex(0xFACC15);
    QTest::newRow("rodaz") << "rodaz" << Theme::fromHex(0xDFF000);
    QTest::newRow("command") << "command" << Theme::fromHex(0x60A5FA);
    // Mode names are case-sensitive. The capital makes this an unknown mode, which gets the
    // accent, the same colour as dictation.
    QTest::newRow("unknown") << "Rodaz" << Theme::oAccent();
}

void TestTheme::modeColours()
{
    QFETCH(QString, mode);
    QFETCH(QColor, colour);
    QCOMPARE(Theme::modeColor(mode), colour);
}

// Dictation, Rodaz with its badge, LLM; each in its colour.
void TestTheme::modeSegments()
{
    const QVariantList segments = Theme::modeSegments();
    // Checked first, so that at(i) in the loop stays within the list.
    QCOMPARE(segments.size(), 3);
    const QStringList modes{"dictation", "rodaz", "command"};
    const QStringList labels{"Dictation", "Rodaz", "LLM"};
    const QStringList icons{"mic.fill", "wand.and.stars", "terminal.fill"};
    const QStringList badges{"", "Beta", ""};
    for (int i = 0; i < 3; ++i) {
        const QVariantMap s = segments.at(i).toMap();
        QCOMPARE(s.value("mode").toString(), modes.at(i));
        QCOMPARE(s.value("label").toString(), labels.at(i));
        QCOMPARE(s.value("icon").toString(), icons.at(i));
        QCOMPARE(s.value("badge").toString(), badges.at(i));
        // Ties each segment to modeColor(), so the switcher cannot drift from the colour given for
        // the same mode elsewhere.
        QCOMPARE(s.value("color").value<QColor>(), Theme::modeColor(modes.at(i)));
    }
}

void TestTheme::stepPhases_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("current");
    QTest::addColumn<QList<int>>("phases");
    // Held as plain ints because the column and the result of stepPhases() are QList<int>.
    const int D = Theme::Done, C = Theme::Current, F = Theme::Future;
    QTest::newRow("first of four") << 4 << 0 << QList<int>{C, F, F, F};
    QTest::newRow("last of four") << 4 << 3 << QList<int>{D, D, D, C};
    // Steps count from 0: those below current are done, the one equal to it is current and those
    // above are future. With current 1 of 3, step 0 is done, step 1 current and step 2 future.
    QTest::newRow("middle") << 3 << 1 << QList<int>{D, C, F};
    // Indexes run from 0 to 3, so current 4 lies above them all and no step is marked current.
    QTest::newRow("at the end: all done") << 4 << 4 << QList<int>{D, D, D, D};
    QTest::newRow("past the end: all done") << 2 << 9 << QList<int>{D, D};
    // -1 lies below index 0, so nothing has begun, not even the first step.
    QTest::newRow("negative: all future") << 3 << -1 << QList<int>{F, F, F};
    QTest::newRow("no steps") << 0 << 0 << QList<int>{};
    // A negative total gives an empty list, just as 0 does.
    QTest::newRow("negative total") << -2 << 0 << QList<int>{};
}

void TestTheme::stepPhases()
{
    QFETCH(int, total);
    QFETCH(int, current);
    QFETCH(QList<int>, phases);
    QCOMPARE(Theme::stepPhases(total, current), phases);
}

// QColor is a plain value type, so these tests run without a GUI application.
QTEST_GUILESS_MAIN(TestTheme)
#include "tst_theme.moc"
