#pragma once

#include <QString>
#include <QStringView>

// Text from a model or a script shown to the user as it will act, not as it
// looks: characters that reorder the text around them or show nothing
// (bidirectional controls, zero-width characters, the byte-order mark,
// control characters other than tab and line feed) are written out as
// "⟨U+202E⟩", so "# ‮txt.exe‬" cannot pass for "# exe.txt".
namespace VisibleText {

// Whether the character is one that is written out.
bool isHidden(char32_t c);

// The written-out form of a character: "⟨U+202E⟩".
QString visibleForm(char32_t c);

// How many characters the written-out form of `c` takes on screen (1 for any
// other character).
int shownLength(char32_t c);

// The text with every hidden character written out; tab and line feed stay.
QString of(QStringView text);

} // namespace VisibleText
