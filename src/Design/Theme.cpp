/*
 * Computes the interface's colours and look tables from constants, with no stored state: each
 * token is rebuilt on every call. Most tokens go through fromHex() or white(), which settle the
 * opacity, and the look functions pick among the tokens and derive fainter shades with
 * withOpacity(). Font names are passed on from Fonts, and the mode list from the AppMode helpers.
 * Changing a token therefore also changes the looks that call it.
 */
#include "Design/Theme.h"

#include "Design/Fonts.h"
#include "Models/Enums.h"

namespace {

// White starts fully opaque, so the factor becomes the alpha itself: 1.0 * 0.03 is 0.03.
QColor white(double alpha)
{
    return Theme::withOpacity(QColor(Qt::white), alpha);
}

} // namespace

Theme::Theme(QObject *parent)
    : QObject(parent)
{
}

QColor Theme::fromHex(quint32 hex, double alpha)
{
    // Splits the value into bytes: 0xFACC15 gives red 250, green 204 and blue 21.
    QColor color = QColor::fromRgb(int((hex >> 16) & 0xFF), int((hex >> 8) & 0xFF), int(hex & 0xFF));
    color.setAlphaF(float(qBound(0.0, alpha, 1.0)));
    return color;
}

QColor Theme::withOpacity(const QColor &color, double factor)
{
    QColor result = color;
    // Scales the existing alpha rather than replacing it: halving oBorderFocus, at 0.4, gives 0.2.
    // A factor above 1 can raise the alpha, but no further than 1.
    result.setAlphaF(float(qBound(0.0, color.alphaF() * factor, 1.0)));
    return result;
}

QColor Theme::oBg() { return fromHex(0x09090B); }
QColor Theme::oBgRaised() { return fromHex(0x0F0F12); }
QColor Theme::oBgCard() { return white(0.03); }
QColor Theme::oBgGlass() { return white(0.04); }
QColor Theme::oBgGlassStrong() { return white(0.07); }
QColor Theme::oBorder() { return white(0.06); }
QColor Theme::oBorderHover() { return white(0.10); }
// Repeats the hex value of oAccent instead of calling it, as oAccentDim does, and the dim green
// and orange repeat theirs. A new hue has to be entered in each of these places.
QColor Theme::oBorderFocus() { return fromHex(0xFACC15, 0.4); }
QColor Theme::oText1() { return fromHex(0xFAFAFA); }
QColor Theme::oText2() { return fromHex(0xA1A1AA); }
QColor Theme::oText3() { return fromHex(0x52525B); }
QColor Theme::oText4() { return fromHex(0x3F3F46); }
QColor Theme::oAccent() { return fromHex(0xFACC15); }
QColor Theme::oAccentDim() { return fromHex(0xFACC15, 0.12); }
QColor Theme::oGreen() { return fromHex(0x22C55E); }
QColor Theme::oGreenDim() { return fromHex(0x22C55E, 0.12); }
QColor Theme::oRed() { return fromHex(0xEF4444); }
QColor Theme::oOrange() { return fromHex(0xF97316); }
QColor Theme::oOrangeDim() { return fromHex(0xF97316, 0.10); }

QColor Theme::rodaz() { return fromHex(0xDFF000); }
QColor Theme::llm() { return fromHex(0x60A5FA); }
QColor Theme::toastBackground() { return QColor::fromRgbF(0.12f, 0.12f, 0.14f); }
QColor Theme::modalScrim() { return QColor::fromRgbF(0, 0, 0, 0.6f); }

// The matching properties are CONSTANT, so QML bindings don't read them again. The fonts should be
// registered before the first QML read.
QString Theme::fontSystem() { return Fonts::family(Fonts::Role::System); }
QString Theme::fontRounded() { return Fonts::family(Fonts::Role::Rounded); }
QString Theme::fontMono() { return Fonts::family(Fonts::Role::Mono); }
QString Theme::fontSymbols() { return Fonts::family(Fonts::Role::Symbols); }

QColor Theme::badgeForeground(int variant)
{
    // Accent has no case of its own and shares the default with unknown values. badgeBackground()
    // switches in the same way, so a new variant needs a case in both to keep text and fill
    // matched.
    switch (variant) {
    case Green:
        return oGreen();
    case Orange:
        return oOrange();
    default:
        return oAccent();
    }
}

QColor Theme::badgeBackground(int variant)
{
    switch (variant) {
    case Green:
        return oGreenDim();
    case Orange:
        return oOrangeDim();
    default:
        return oAccentDim();
    }
}

QVariantMap Theme::keyCapLook(int state)
{
    // Normal and unknown states return from inside the switch, so past it a hue has been set. Both
    // maps carry the same keys, letting a caller read any of them whatever the state; a key added
    // to one belongs in the other too.
    QColor hue;
    switch (state) {
    case Active:
        hue = oAccent();
        break;
    case Success:
        hue = oGreen();
        break;
    case Error:
        hue = oRed();
        break;
    default:
        return {
            {QStringLiteral("text"), oText1()},
            {QStringLiteral("background"), oBgRaised()},
            {QStringLiteral("border"), oBorderHover()},
            {QStringLiteral("borderWidth"), 1.0},
            {QStringLiteral("glow"), QColor(Qt::transparent)},
            {QStringLiteral("glowRadius"), 0.0},
        };
    }
    return {
        {QStringLiteral("text"), hue},
        {QStringLiteral("background"), withOpacity(hue, 0.15)},
        {QStringLiteral("border"), withOpacity(hue, 0.6)},
        {QStringLiteral("borderWidth"), 1.5},
        {QStringLiteral("glow"), withOpacity(hue, 0.2)},
        {QStringLiteral("glowRadius"), 8.0},
    };
}

QColor Theme::toastIconColor(const QString &icon)
{
    // Names are matched whole: "trash.fill" is red, while plain "trash" falls through to the
    // accent.
    if (icon == QLatin1String("checkmark.circle.fill"))
        return oGreen();
    if (icon == QLatin1String("trash.fill") || icon == QLatin1String("xmark.circle.fill"))
        return oRed();
    if (icon == QLatin1String("exclamationmark.triangle.fill"))
        return oOrange();
    return oAccent();
}

QColor Theme::modeColor(const QString &mode)
{
    if (mode == QLatin1String("rodaz"))
        return rodaz();
    if (mode == QLatin1String("command"))
        return llm();
    return oAccent();
}

QVariantList Theme::modeSegments()
{
    QVariantList segments;
    for (AppMode mode : allCases<AppMode>()) {
        // The raw value is also the key modeColor() compares with. If a mode's raw value changes
        // there without a matching change here, its segment quietly takes the accent colour.
        const QString raw = rawValue(mode);
        segments.append(QVariantMap{
            {QStringLiteral("mode"), raw},
            {QStringLiteral("label"), description(mode)},
            {QStringLiteral("icon"), icon(mode)},
            {QStringLiteral("color"), modeColor(raw)},
            {QStringLiteral("badge"), mode == AppMode::rodaz ? QStringLiteral("Beta") : QString()},
        });
    }
    return segments;
}

QList<int> Theme::stepPhases(int total, int current)
{
    QList<int> phases;
    // With total 4 and current 1 the result is Done, Current, Future, Future. With current 4 no
    // index reaches it, so all four are Done.
    for (int i = 0; i < total; ++i)
        phases.append(stepPhase(i, current));
    return phases;
}

int Theme::stepPhase(int index, int current)
{
    return index < current ? Done : (index == current ? Current : Future);
}
