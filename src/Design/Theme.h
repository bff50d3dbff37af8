#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The colour palette of the whole interface: a dark surface with a yellow
// accent. Every view draws its backgrounds, borders, text and status colours
// from these tokens, in QML as Theme.oBg, Theme.oAccent, ... and in C++ as
// Theme::oBg(). The tokens never change at run time.
//
// Beside the palette the theme names the bundled font families (Inter for
// text, Quicksand for the rounded design, JetBrains Mono for code and key
// caps, Material Icons for symbols) and the small look tables the shared
// controls switch on (badge variants, key-cap states, toast icon tints, mode
// colours), so those decisions live in one testable place.
class Theme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // Surfaces.
    Q_PROPERTY(QColor oBg READ oBg CONSTANT)
    Q_PROPERTY(QColor oBgRaised READ oBgRaised CONSTANT)
    // Translucent white fills.
    Q_PROPERTY(QColor oBgCard READ oBgCard CONSTANT)
    Q_PROPERTY(QColor oBgGlass READ oBgGlass CONSTANT)
    Q_PROPERTY(QColor oBgGlassStrong READ oBgGlassStrong CONSTANT)
    // Borders.
    Q_PROPERTY(QColor oBorder READ oBorder CONSTANT)
    Q_PROPERTY(QColor oBorderHover READ oBorderHover CONSTANT)
    Q_PROPERTY(QColor oBorderFocus READ oBorderFocus CONSTANT)
    // Text, brightest to faintest.
    Q_PROPERTY(QColor oText1 READ oText1 CONSTANT)
    Q_PROPERTY(QColor oText2 READ oText2 CONSTANT)
    Q_PROPERTY(QColor oText3 READ oText3 CONSTANT)
    Q_PROPERTY(QColor oText4 READ oText4 CONSTANT)
    // Accent and status.
    Q_PROPERTY(QColor oAccent READ oAccent CONSTANT)
    Q_PROPERTY(QColor oAccentDim READ oAccentDim CONSTANT)
    Q_PROPERTY(QColor oGreen READ oGreen CONSTANT)
    Q_PROPERTY(QColor oGreenDim READ oGreenDim CONSTANT)
    Q_PROPERTY(QColor oRed READ oRed CONSTANT)
    Q_PROPERTY(QColor oOrange READ oOrange CONSTANT)
    Q_PROPERTY(QColor oOrangeDim READ oOrangeDim CONSTANT)

    // Colours outside the palette that several views share.
    Q_PROPERTY(QColor rodaz READ rodaz CONSTANT)
    Q_PROPERTY(QColor llm READ llm CONSTANT)
    Q_PROPERTY(QColor toastBackground READ toastBackground CONSTANT)
    // The hairline of the window chrome: white at 0.06 (the value of oBorder).
    Q_PROPERTY(QColor hairline READ oBorder CONSTANT)
    // The modal layers' dimming: black at 0.6.
    Q_PROPERTY(QColor modalScrim READ modalScrim CONSTANT)

    // Font families, resolved when the fonts are registered (the system
    // font's family when a bundled font is missing).
    Q_PROPERTY(QString fontSystem READ fontSystem CONSTANT)
    Q_PROPERTY(QString fontRounded READ fontRounded CONSTANT)
    Q_PROPERTY(QString fontMono READ fontMono CONSTANT)
    Q_PROPERTY(QString fontSymbols READ fontSymbols CONSTANT)

public:
    // The two badge colour variants, in this order.
    enum BadgeVariant { Accent, Green, Orange };
    Q_ENUM(BadgeVariant)

    // The look of an animated key cap.
    enum KeyCapState { Normal, Active, Success, Error };
    Q_ENUM(KeyCapState)

    // Where a step stands in a progress row (StepDots, TutorialDots).
    enum StepPhase { Done, Current, Future };
    Q_ENUM(StepPhase)

    explicit Theme(QObject *parent = nullptr);

    // A colour from a 24-bit 0xRRGGBB value (bits above 23 are ignored) and
    // an opacity from 0 to 1.
    static QColor fromHex(quint32 hex, double alpha = 1.0);
    Q_INVOKABLE QColor hex(quint32 value, double alpha = 1.0) const { return fromHex(value, alpha); }
    // The colour with its opacity multiplied by factor (like `.opacity(x)`).
    static QColor withOpacity(const QColor &color, double factor);
    Q_INVOKABLE QColor opacity(const QColor &color, double factor) const { return withOpacity(color, factor); }

    static QColor oBg();
    static QColor oBgRaised();
    static QColor oBgCard();
    static QColor oBgGlass();
    static QColor oBgGlassStrong();
    static QColor oBorder();
    static QColor oBorderHover();
    static QColor oBorderFocus();
    static QColor oText1();
    static QColor oText2();
    static QColor oText3();
    static QColor oText4();
    static QColor oAccent();
    static QColor oAccentDim();
    static QColor oGreen();
    static QColor oGreenDim();
    static QColor oRed();
    static QColor oOrange();
    static QColor oOrangeDim();

    static QColor rodaz();
    static QColor llm();
    static QColor toastBackground();
    static QColor modalScrim();

    static QString fontSystem();
    static QString fontRounded();
    static QString fontMono();
    static QString fontSymbols();

    // Text and fill of a badge variant; an unknown value is the accent look.
    Q_INVOKABLE static QColor badgeForeground(int variant);
    Q_INVOKABLE static QColor badgeBackground(int variant);

    // Colours of a key cap in a state: "text", "background", "border",
    // "borderWidth", "glow", "glowRadius". An unknown state looks normal.
    Q_INVOKABLE static QVariantMap keyCapLook(int state);

    // The tint of the toast's symbol.
    Q_INVOKABLE static QColor toastIconColor(const QString &icon);

    // The colour of a mode ("dictation", "rodaz", "command"); the accent for
    // anything else.
    Q_INVOKABLE static QColor modeColor(const QString &mode);

    // The mode switcher's segments, one per mode in order: "mode" (raw
    // value), "label", "icon", "color" and "badge" (empty for none).
    Q_INVOKABLE static QVariantList modeSegments();

    // The phase of each of `total` steps when `current` is the current one
    // (zero-based): before it Done, at it Current, after it Future. A
    // `current` at or past the end leaves every step done, a negative one
    // every step future; no steps for a total below 1.
    Q_INVOKABLE static QList<int> stepPhases(int total, int current);
    Q_INVOKABLE static int stepPhase(int index, int current);
};
