/*
 * Classifies a voice by its category text, ignoring letter case, and derives its display line and
 * hash.
 */
#include "Services/AI/Voice.h"

#include <QHash>

bool Voice::isCustom() const
{
    return category.toLower() != QLatin1String("premade");
}

QString Voice::subtitle() const
{
    if (descriptionText && !descriptionText->isEmpty())
        return *descriptionText;
    const QString kind = category.toLower();
    if (kind == QLatin1String("cloned"))
        return QStringLiteral("Cloned voice");
    if (kind == QLatin1String("generated"))
        return QStringLiteral("Generated voice");
    if (kind == QLatin1String("professional"))
        return QStringLiteral("Professional voice");
    return QStringLiteral("Premade voice");
}

// Hashes the same fields that operator== compares, so equal voices get equal hashes. The
// has_value() flag separates a missing description from an empty one, which are unequal too.
size_t qHash(const Voice &voice, size_t seed)
{
    return qHashMulti(seed, voice.id, voice.name, voice.category, voice.descriptionText.has_value(),
                      voice.descriptionText.value_or(QString()));
}
