/*
 * Describes a keyboard shortcut as a Mac key code, a modifier mask and the list of key labels, and
 * converts it to and from JSON. A key event becomes labels in buildDisplayKeys, which writes Mac
 * symbols; shownKeys later turns these into names such as Super and Alt without changing what is
 * stored. The two name tables serve both the labels and the test for modifier keys, so an edit to
 * the modifier table also changes which codes count as modifiers.
 */
#include "Models/KeyboardShortcutCombo.h"

#include "Core/MacKeymap.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

struct NamedKey {
    quint16 code;
    const char *name;
};

// Names shown for a lone-modifier shortcut.
const NamedKey kModifierKeyNames[] = {
    {63, "Fn"},
    {61, "Right \u2325"},
    {58, "Left \u2325"},
    {54, "Right \u2318"},
    {55, "Left \u2318"},
    {62, "Right \u2303"},
    {59, "Left \u2303"},
    {60, "Right \u21E7"},
    {56, "Left \u21E7"},
};

// Keys whose typed character would be invisible or meaningless as a label, such as Tab or Space.
// buildDisplayKeys looks here before it falls back to the event's characters.
const NamedKey kKeyNames[] = {
    {116, "PageUp"}, {121, "PageDown"}, {115, "Home"}, {119, "End"}, {36, "Return"},
    {48, "Tab"},     {49, "Space"},     {51, "Delete"}, {53, "Esc"},
};

// The table size is deduced, so rows can be added freely. An unknown code gives an empty string,
// which callers use as the sign that the key is not in the table.
template <std::size_t N> QString lookup(const NamedKey (&table)[N], quint16 code)
{
    for (const NamedKey &k : table) {
        if (k.code == code)
            return QString::fromUtf8(k.name);
    }
    return {};
}

// A JSON number that holds a whole, non-negative value not above the bound.
std::optional<quint64> wholeNumber(const QJsonValue &value, double bound)
{
    // No conversion from text: "116" in quotes is refused, and so is a missing member, which reads
    // as undefined.
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // These tests must precede the cast, since converting a negative, infinite or too large double
    // to an integer is undefined. With the bound 65535, 116 passes, while 116.5, -1 and 65536 do
    // not.
    if (!std::isfinite(d) || d < 0 || d > bound || std::floor(d) != d)
        return std::nullopt;
    return static_cast<quint64>(d);
}

} // namespace

const KeyboardShortcutCombo &KeyboardShortcutCombo::defaultCombo()
{
    static const KeyboardShortcutCombo combo{116, ModifierFlag::command,
                                             {QStringLiteral("\u2318"), QStringLiteral("PageUp")}};
    return combo;
}

// The labels put command before shift, whereas buildDisplayKeys puts shift first, so recording the
// same keys gives displayKeys in another order.
const KeyboardShortcutCombo &KeyboardShortcutCombo::modeSwitchDefault()
{
    static const KeyboardShortcutCombo combo{
        5, ModifierFlag::command | ModifierFlag::shift,
        {QStringLiteral("\u2318"), QStringLiteral("\u21E7"), QStringLiteral("G")}};
    return combo;
}

const KeyboardShortcutCombo &KeyboardShortcutCombo::rePasteDefault()
{
    static const KeyboardShortcutCombo combo{
        9, ModifierFlag::command | ModifierFlag::shift,
        {QStringLiteral("\u2318"), QStringLiteral("\u21E7"), QStringLiteral("V")}};
    return combo;
}

// All or nothing: a parse error, a missing field or a wrong type gives none, never a partly filled
// combo. The modifiers are taken as stored; masked() is what reduces them.
std::optional<KeyboardShortcutCombo> KeyboardShortcutCombo::fromJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject obj = doc.object();

    const auto keyCode = wholeNumber(obj.value(QLatin1String("keyCode")), 65535);
    // Doubles hold integers exactly up to 2^53; larger stored values cannot
    // have come from a real modifier mask.
    const auto modifiers = wholeNumber(obj.value(QLatin1String("modifiers")), 9007199254740992.0);
    const QJsonValue keys = obj.value(QLatin1String("displayKeys"));
    // An empty displayKeys array is accepted, as shownKeys can rebuild the labels from the code
    // and the mask.
    if (!keyCode || !modifiers || !keys.isArray())
        return std::nullopt;

    KeyboardShortcutCombo combo;
    combo.keyCode = static_cast<quint16>(*keyCode);
    combo.modifiers = *modifiers;
    for (const QJsonValue &key : keys.toArray()) {
        if (!key.isString())
            return std::nullopt;
        combo.displayKeys.append(key.toString());
    }
    return combo;
}

QByteArray KeyboardShortcutCombo::toJson() const
{
    QJsonObject obj;
    // QJsonValue has no constructors for unsigned types, so the casts select the int and qint64
    // ones.
    obj.insert(QLatin1String("keyCode"), int(keyCode));
    obj.insert(QLatin1String("modifiers"), static_cast<qint64>(modifiers));
    obj.insert(QLatin1String("displayKeys"), QJsonArray::fromStringList(displayKeys));
    return QJsonDocument(obj).toJson(QJsonDocument::Compact);
}

bool KeyboardShortcutCombo::isModifierOnly() const
{
    // Both parts matter: code 61 with no modifiers is a lone modifier, but 61 with command, or 116
    // with none, is not.
    return modifiers == 0 && isModifierKey(keyCode);
}

KeyboardShortcutCombo KeyboardShortcutCombo::masked() const
{
    KeyboardShortcutCombo combo = *this;
    combo.modifiers &= ModifierFlag::shortcutMask;
    return combo;
}

bool KeyboardShortcutCombo::isModifierKey(quint16 keyCode)
{
    return !modifierKeyName(keyCode).isEmpty();
}

// Left and right keys share one flag, so 54 and 55 both give command and the side is lost. The
// codes are the same nine as in kModifierKeyNames; a new one has to be added in both places.
std::optional<quint64> KeyboardShortcutCombo::modifierFlag(quint16 keyCode)
{
    switch (keyCode) {
    case 54:
    case 55: return ModifierFlag::command;
    case 56:
    case 60: return ModifierFlag::shift;
    case 58:
    case 61: return ModifierFlag::option;
    case 59:
    case 62: return ModifierFlag::control;
    case 63: return ModifierFlag::function;
    default: return std::nullopt;
    }
}

QString KeyboardShortcutCombo::modifierKeyName(quint16 keyCode) { return lookup(kModifierKeyNames, keyCode); }

QString KeyboardShortcutCombo::keyName(quint16 keyCode) { return lookup(kKeyNames, keyCode); }

QStringList KeyboardShortcutCombo::buildDisplayKeys(const ShortcutKeyEvent &event)
{
    // A modifier key is labelled by its name alone. Its own flag may be set in the event, and
    // going on would add the symbol a second time.
    const QString modifierName = modifierKeyName(event.keyCode);
    if (!modifierName.isEmpty())
        return {modifierName};

    QStringList keys;
    if (event.modifierFlags & ModifierFlag::control)
        keys.append(QStringLiteral("\u2303"));
    if (event.modifierFlags & ModifierFlag::option)
        keys.append(QStringLiteral("\u2325"));
    if (event.modifierFlags & ModifierFlag::shift)
        keys.append(QStringLiteral("\u21E7"));
    if (event.modifierFlags & ModifierFlag::command)
        keys.append(QStringLiteral("\u2318"));

    const QString name = keyName(event.keyCode);
    if (!name.isEmpty()) {
        keys.append(name);
        return keys;
    }
    // Upper case matches key caps, so "g" is shown as "G". With neither a name nor characters, the
    // list holds just the modifier symbols and may be empty.
    const QString chars = event.charactersIgnoringModifiers.toUpper();
    if (!chars.isEmpty())
        keys.append(chars);
    return keys;
}

QStringList KeyboardShortcutCombo::shownKeys() const
{
    static const QHash<QString, QString> symbols = {
        {QStringLiteral("\u2318"), QStringLiteral("Super")},
        {QStringLiteral("\u2325"), QStringLiteral("Alt")},
        {QStringLiteral("\u2303"), QStringLiteral("Ctrl")},
        {QStringLiteral("\u21E7"), QStringLiteral("Shift")},
    };
    // The key's name from the keymap; a code it does not know, say 200, reads "Key 200" so that
    // the label is never missing.
    auto keyCapName = [this]() {
        const auto key = MacKeymap::fromMacCode(keyCode);
        return key ? QString::fromUtf8(key->name) : QStringLiteral("Key %1").arg(keyCode);
    };

    QStringList shown;
    // Without stored labels they are derived from the mask and the code, in the same modifier
    // order as buildDisplayKeys.
    if (displayKeys.isEmpty()) {
        if (!isModifierOnly()) {
            if (modifiers & ModifierFlag::control)
                shown.append(symbols.value(QStringLiteral("\u2303")));
            if (modifiers & ModifierFlag::option)
                shown.append(symbols.value(QStringLiteral("\u2325")));
            if (modifiers & ModifierFlag::shift)
                shown.append(symbols.value(QStringLiteral("\u21E7")));
            if (modifiers & ModifierFlag::command)
                shown.append(symbols.value(QStringLiteral("\u2318")));
        }
        shown.append(keyCapName());
        return shown;
    }
    for (const QString &key : displayKeys) {
        // Matches whole entries only, so a name like "Left" plus a symbol falls through to the
        // next branch. The default combo becomes "Super", "PageUp": the symbol is translated and
        // the key name is kept as it is.
        if (symbols.contains(key)) {
            shown.append(symbols.value(key));
        } else if (isModifierKey(keyCode) && key == modifierKeyName(keyCode)) {
            shown.append(keyCapName()); // "Right \u2325" reads "Right Alt"
        } else {
            shown.append(key);
        }
    }
    return shown;
}
