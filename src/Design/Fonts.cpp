/*
 * Loads the bundled font files once and maps each role to the family name to draw with. family()
 * triggers the registration by itself, so callers need no set order beyond having a
 * QGuiApplication. The result lives in one process-wide registry, where an empty name for the
 * symbols role means that there is no symbol font.
 */
#include "Design/Fonts.h"

#include "Design/DesignLogging.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>

namespace {

struct RoleFiles {
    Fonts::Role role;
    const char *family;
    const char *filePrefix;
};

// File names start with the family's name without blanks.
constexpr RoleFiles kRoles[] = {
    {Fonts::Role::System, "Inter", "Inter-"},
    {Fonts::Role::Rounded, "Quicksand", "Quicksand-"},
    {Fonts::Role::Mono, "JetBrains Mono", "JetBrainsMono-"},
    {Fonts::Role::Symbols, "Material Icons", "MaterialIcons-"},
};

struct Registry {
    bool done = false;
    QHash<int, QString> families;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

QString systemFamily()
{
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

} // namespace

void Fonts::registerBundled()
{
    Registry &reg = registry();
    // Without a QGuiApplication `done` stays false, so a later call can still do the work.
    if (reg.done || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    reg.done = true;

    const QDir dir(QStringLiteral(":/fonts"));
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    for (const RoleFiles &entry : kRoles) {
        const QString wanted = QString::fromLatin1(entry.family);
        QString found;
        for (const QString &file : files) {
            // Every file with the prefix is loaded, not just the first, so all bundled weights of
            // a family become available.
            if (!file.startsWith(QLatin1String(entry.filePrefix)))
                continue;
            const int id = QFontDatabase::addApplicationFont(dir.filePath(file));
            if (id < 0) {
                qCWarning(lcDesign).noquote() << QStringLiteral("[Fonts] Cannot load %1").arg(file);
                continue;
            }
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            // A file counts only if it really declares the expected family name.
            if (found.isEmpty() && families.contains(wanted))
                found = wanted;
        }
        if (found.isEmpty()) {
            const bool symbols = entry.role == Role::Symbols;
            qCWarning(lcDesign).noquote()
                << QStringLiteral("[Fonts] %1 is not bundled; %2")
                       .arg(wanted, symbols ? QStringLiteral("symbols are not drawn")
                                            : QStringLiteral("using the system font"));
            // Symbols keep the empty name, which hasSymbols() tests; a text font would draw wrong
            // glyphs.
            if (!symbols)
                found = systemFamily();
        }
        reg.families.insert(static_cast<int>(entry.role), found);
    }
}

QString Fonts::family(Role role)
{
    registerBundled();
    const Registry &reg = registry();
    // Nothing could be registered yet: text roles get their expected name unchecked, and symbols
    // count as absent.
    if (!reg.done)
        return role == Role::Symbols ? QString() : bundledFamily(role);
    return reg.families.value(static_cast<int>(role));
}

bool Fonts::hasSymbols()
{
    return !family(Role::Symbols).isEmpty();
}

QString Fonts::bundledFamily(Role role)
{
    for (const RoleFiles &entry : kRoles) {
        if (entry.role == role)
            return QString::fromLatin1(entry.family);
    }
    return QString();
}
