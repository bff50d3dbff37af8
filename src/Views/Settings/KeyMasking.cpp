#include "Views/Settings/KeyMasking.h"

namespace KeyMasking {

QString maskKey(const QString &key)
{
    if (key.size() < 4)
        return key;
    return QString(8, QChar(0x2022)) + key.right(3);
}

bool isMasked(const QString &text) { return text.startsWith(QString(4, QChar(0x2022))); }

} // namespace KeyMasking
