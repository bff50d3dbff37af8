#include "Core/ApiKeyCleaning.h"

#include <QCoreApplication>

namespace {

// Line breaks, tabs, NUL, DEL and the other C0 and C1 control characters
// (the characters a header line cannot hold).
bool isControl(QChar c)
{
    return c.category() == QChar::Other_Control;
}

} // namespace

CleanedApiKey cleanApiKey(const QString &input)
{
    // trimmed() drops spaces, tabs, line breaks and the other Unicode white
    // space at both ends.
    const QString trimmed = input.trimmed();
    for (const QChar c : trimmed) {
        if (isControl(c))
            return {QString(), QCoreApplication::translate(
                                   "ApiKeyCleaning", "The key contains a line break or another hidden character. "
                                                     "Copy the key again and paste only the key.")};
    }
    return {trimmed, QString()};
}
