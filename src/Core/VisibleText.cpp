#include "Core/VisibleText.h"

namespace VisibleText {

bool isHidden(char32_t c)
{
    if (c == u'\t' || c == u'\n')
        return false;
    return c < 0x20                      // control characters
        || (c >= 0x7F && c <= 0x9F)      // delete and the second control set
        || c == 0x00AD                   // soft hyphen
        || c == 0x061C                   // Arabic letter mark
        || c == 0x180E                   // Mongolian vowel separator
        || (c >= 0x200B && c <= 0x200F)  // zero-width characters, directional marks
        || c == 0x2028 || c == 0x2029    // line and paragraph separators
        || (c >= 0x202A && c <= 0x202E)  // directional embeddings and overrides
        || (c >= 0x2060 && c <= 0x2064)  // word joiner, invisible operators
        || (c >= 0x2066 && c <= 0x2069)  // directional isolates
        || c == 0xFEFF;                  // byte-order mark, zero-width no-break space
}

QString visibleForm(char32_t c)
{
    return QStringLiteral("\u27E8U+%1\u27E9").arg(QString::number(uint(c), 16).toUpper(), 4, QLatin1Char('0'));
}

int shownLength(char32_t c)
{
    // Every hidden character lies in the first plane: "⟨U+" and "⟩" around
    // four hex digits.
    return isHidden(c) ? 8 : 1;
}

QString of(QStringView text)
{
    // Most texts have nothing to write out: hand back a plain copy.
    qsizetype first = 0;
    for (; first < text.size(); ++first) {
        if (isHidden(text.at(first).unicode()))
            break;
    }
    if (first == text.size())
        return text.toString();
    QString shown;
    shown.reserve(text.size() + 16);
    shown.append(text.left(first));
    for (qsizetype i = first; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (isHidden(c))
            shown.append(visibleForm(c));
        else
            shown.append(QChar(c));
    }
    return shown;
}

} // namespace VisibleText
