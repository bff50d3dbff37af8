/*
 * Turns symbol names into glyph text, code points or ready-made icons by looking them up in one
 * constant table. Lookups go through find(), a binary search, so the table's order is part of its
 * correctness. icon() builds on glyph(), which builds on codePoint(), so an unknown name asked for
 * through either of the first two is logged. The only state that changes is the set of names
 * already logged, guarded by a mutex.
 */
#include "Design/Symbols.h"

#include "Design/DesignLogging.h"
#include "Design/Fonts.h"

#include <QFont>
#include <QMutex>
#include <QPainter>
#include <QPixmap>
#include <QSet>

#include <algorithm>
#include <iterator>

namespace {

struct Entry {
    const char *name;
    char32_t codePoint;
    const char *glyphName; // the Material Icons name, for readers
};

// Sorted by name. Each view's symbol names map to the closest Material Icons
// glyph.
constexpr Entry kTable[] = {
    {"antenna.radiowaves.left.and.right", 0xe8bf, "settings_input_antenna"},
    {"app.badge.fill", 0xe5c3, "apps"},
    {"applescript", 0xef42, "article"},
    {"arrow.clockwise", 0xe5d5, "refresh"},
    {"arrow.counterclockwise", 0xf053, "restart_alt"},
    {"arrow.up", 0xe5d8, "arrow_upward"},
    {"arrow.up.arrow.down", 0xe8d5, "swap_vert"},
    {"arrow.up.right", 0xf1e1, "north_east"},
    {"arrow.up.right.square", 0xe89e, "open_in_new"},
    {"bolt.shield", 0xf014, "gpp_maybe"},
    {"checkmark", 0xe5ca, "check"},
    {"checkmark.circle.fill", 0xe86c, "check_circle"},
    {"checkmark.seal.fill", 0xef76, "verified"},
    {"checkmark.shield.fill", 0xe8e8, "verified_user"},
    {"chevron.down", 0xe5cf, "expand_more"},
    {"chevron.left", 0xe5cb, "chevron_left"},
    {"chevron.left.forwardslash.chevron.right", 0xe86f, "code"},
    {"chevron.right", 0xe5cc, "chevron_right"},
    {"chevron.up", 0xe5ce, "expand_less"},
    {"circle.dotted", 0xe836, "radio_button_unchecked"},
    {"command", 0xeae7, "keyboard_command_key"},
    {"cpu", 0xe322, "memory"},
    {"doc.on.doc", 0xe14d, "content_copy"},
    {"doc.text", 0xe873, "description"},
    {"doc.text.fill", 0xe873, "description"},
    {"dock.rectangle", 0xe06c, "call_to_action"},
    {"exclamationmark.bubble", 0xe87f, "feedback"},
    {"exclamationmark.bubble.fill", 0xe87f, "feedback"},
    {"exclamationmark.triangle.fill", 0xe002, "warning"},
    {"eye", 0xe8f4, "visibility"},
    {"eye.slash", 0xe8f5, "visibility_off"},
    {"gearshape.2", 0xf10c, "miscellaneous_services"},
    {"gearshape.2.fill", 0xf10c, "miscellaneous_services"},
    {"gearshape.fill", 0xe8b8, "settings"},
    {"globe", 0xe894, "language"},
    {"house.fill", 0xe88a, "home"},
    {"info.circle", 0xe88f, "info_outline"},
    {"lightbulb.fill", 0xe0f0, "lightbulb"},
    {"line.3.horizontal", 0xe5d2, "menu"},
    {"list.bullet", 0xe241, "format_list_bulleted"},
    {"lock.shield", 0xe32a, "security"},
    {"lock.shield.fill", 0xe32a, "security"},
    {"magnifyingglass", 0xe8b6, "search"},
    {"mic", 0xe02a, "mic_none"},
    {"mic.fill", 0xe029, "mic"},
    {"mic.slash", 0xe02b, "mic_off"},
    {"play.fill", 0xe037, "play_arrow"},
    {"power", 0xe8ac, "power_settings_new"},
    {"questionmark.circle", 0xe8fd, "help_outline"},
    {"rectangle.on.rectangle", 0xe3e0, "filter_none"},
    {"speaker.wave.2.fill", 0xe050, "volume_up"},
    {"stop.fill", 0xe047, "stop"},
    {"sun.max.fill", 0xe518, "light_mode"},
    {"terminal", 0xeb8e, "terminal"},
    {"terminal.fill", 0xeb8e, "terminal"},
    {"trash", 0xe92e, "delete_outline"},
    {"trash.fill", 0xe872, "delete"},
    {"wand.and.stars", 0xe663, "auto_fix_high"},
    {"waveform", 0xe1b8, "graphic_eq"},
    {"wrench.and.screwdriver.fill", 0xf10b, "handyman"},
    {"xmark", 0xe5cd, "close"},
    {"xmark.circle", 0xe888, "highlight_off"},
    {"xmark.circle.fill", 0xe5c9, "cancel"},
};

// The search compares bytes as strcmp does, so kTable must be in that order: "gearshape.2.fill"
// comes before "gearshape.fill" because '2' sorts before 'f'. An entry put in the wrong place may
// not be found even though it is in the table. The result points into the static table and stays
// valid; nobody has to free it.
const Entry *find(const QString &name)
{
    const QByteArray key = name.toLatin1();
    const auto it = std::lower_bound(std::begin(kTable), std::end(kTable), key,
                                     [](const Entry &e, const QByteArray &k) { return qstrcmp(e.name, k.constData()) < 0; });
    // lower_bound stops at the first name not below the key, which need not be a match: "mic.on"
    // stops at "mic.slash" and has to be turned down here.
    if (it == std::end(kTable) || qstrcmp(it->name, key.constData()) != 0)
        return nullptr;
    return it;
}

// The set is shared by the whole process and keeps each unknown name until exit. The lock spans
// both the check and the insert, so two threads asking for the same name can't both log it.
void logUnknownOnce(const QString &name)
{
    static QMutex mutex;
    static QSet<QString> logged;
    QMutexLocker lock(&mutex);
    if (logged.contains(name))
        return;
    logged.insert(name);
    qCWarning(lcDesign).noquote() << QStringLiteral("[Symbols] No glyph for symbol \"%1\"").arg(name);
}

} // namespace

Symbols::Symbols(QObject *parent)
    : QObject(parent)
{
}

QString Symbols::glyph(const QString &name)
{
    if (name.isEmpty())
        return QString();
    // The name is checked before the font, so a misspelt name is logged even when the symbol font
    // is missing. An empty name returns earlier and is not logged: it simply means no symbol.
    const char32_t code = codePoint(name);
    if (code == 0) {
        logUnknownOnce(name);
        return QString();
    }
    if (!Fonts::hasSymbols())
        return QString();
    return QString::fromUcs4(&code, 1);
}

bool Symbols::contains(const QString &name)
{
    // Looks at the table alone, so it can be true while glyph() returns an empty string for lack
    // of the font.
    return find(name) != nullptr;
}

QStringList Symbols::names()
{
    QStringList result;
    for (const Entry &e : kTable)
        result << QString::fromLatin1(e.name);
    return result;
}

char32_t Symbols::codePoint(const QString &name)
{
    const Entry *entry = find(name);
    // 0 can stand for "not found" because no table entry uses it. Different names may share a code
    // point, as "doc.text" and "doc.text.fill" do, so a code point can't be mapped back to one
    // name.
    return entry ? entry->codePoint : 0;
}

// Builds a QPixmap, so it needs a running GUI application. `size` is both the side of the image
// and the font's pixel size, and must be above zero for QFont to accept it. The null icon also
// covers an empty name and a missing symbol font.
QIcon Symbols::icon(const QString &name, const QColor &color, int size)
{
    const QString text = glyph(name);
    if (text.isEmpty())
        return QIcon();
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font(Fonts::family(Fonts::Role::Symbols));
    font.setPixelSize(size);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, text);
    // Painting has to end before the pixmap is handed on, while no painter is active on it.
    painter.end();
    return QIcon(pixmap);
}
