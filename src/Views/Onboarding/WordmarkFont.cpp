/*
 * Registers the bundled wordmark font on first use and answers with its family name.
 */
#include "Views/Onboarding/WordmarkFont.h"

#include <QFontDatabase>
#include "Core/Logging.h"

WordmarkFont::WordmarkFont(QObject *parent)
    : QObject(parent)
{
}

QString WordmarkFont::family()
{
    // The initializer runs once per process, so a failed load is neither tried nor logged again.
    static const QString loaded = [] {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/onboarding/Audiowide-Regular.woff"));
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty())
            qCInfo(lcViews).noquote() << QStringLiteral("[Onboarding] The wordmark font could not be loaded; the rounded font stands in");
        // value(0) gives an empty string for an empty list.
        return families.value(0);
    }();
    return loaded;
}
