#include "Views/Settings/KeyMasking.h"

namespace KeyMasking {

QString maskKey(const QString &key)
{
    if (key.isEmpty())
        return key;
    // A key too short to keep three characters back is all dots.
    const QString dots(8, QChar(0x2022));
    return key.size() < 4 ? dots : dots + key.right(3);
}

bool isMasked(const QString &text) { return text.startsWith(QString(4, QChar(0x2022))); }

} // namespace KeyMasking
