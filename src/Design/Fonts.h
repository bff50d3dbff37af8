#pragma once

#include <QString>
#include <QStringList>

// The fonts Orvel draws with travel inside the binary (:/fonts/): Inter for
// text, Quicksand for the rounded design, JetBrains Mono for code and key
// caps, and the Material Icons font for symbols. They are registered once at
// start-up; a family whose files are missing falls back to the system font
// (symbols then draw nothing) and says so in one log line.
class Fonts
{
public:
    enum class Role { System, Rounded, Mono, Symbols };

    // Registers every bundled font. Safe to call again; only the first call
    // does the work. Needs a QGuiApplication.
    static void registerBundled();

    // The family to ask for in a role (registering the fonts first when
    // that has not happened yet).
    static QString family(Role role);

    // Whether the symbol font is available; without it no symbol is drawn.
    static bool hasSymbols();

    // The family the bundled files of a role are expected to provide.
    static QString bundledFamily(Role role);
};
