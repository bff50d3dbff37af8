#pragma once

#include <QColor>
#include <QIcon>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// Symbols are addressed by the names the views use ("mic.fill",
// "checkmark.circle.fill", ...) and drawn from the bundled Material Icons
// font through one name-to-glyph table. An unknown name draws nothing and is
// logged once. QML draws them with SymbolIcon; the tray menu takes QIcons
// from icon().
class Symbols : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit Symbols(QObject *parent = nullptr);

    // The text that draws the symbol in the symbol font; empty for an unknown
    // name (logged the first time it is asked for) or without the font.
    Q_INVOKABLE static QString glyph(const QString &name);

    // Whether the table has the name (no logging).
    Q_INVOKABLE static bool contains(const QString &name);

    // Every name of the table, sorted.
    static QStringList names();
    Q_INVOKABLE QStringList allNames() const { return names(); }

    // The code point of a name's glyph, 0 for an unknown name.
    static char32_t codePoint(const QString &name);

    // The symbol as a square image in a colour, for menus; a null icon for an
    // unknown name.
    static QIcon icon(const QString &name, const QColor &color, int size = 32);
};
