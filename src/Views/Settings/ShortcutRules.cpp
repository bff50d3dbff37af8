/*
 * Turns a key event into a combination, tests combinations against separate refusal rules, and
 * reads or writes the three shortcuts kept in AppState. Each refusal returns a translated
 * sentence, or nothing when that rule has no objection, so a caller must run every rule it needs.
 * Modifiers are masked to the shortcut bits before each comparison, so other flags in an event
 * cannot change the outcome. No state is kept here between calls.
 */
#include "Views/Settings/ShortcutRules.h"

#include "Core/MacKeymap.h"
#include "Models/AppState.h"

#include <QCoreApplication>

#include <algorithm>

namespace ShortcutRules {
namespace {

// Only shortcutsPageRefusal consults this list, through isExemptKey; modeSwitchPageRefusal makes
// no such exception.
constexpr quint16 kExemptKeys[] = {116, 121, 115, 119, 122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111};
constexpr quint16 kEscape = 53;

// The context must equal the one in the QT_TRANSLATE_NOOP entries below, or their translations
// would not be found.
QString tr(const char *text) { return QCoreApplication::translate("ShortcutRules", text); }

struct EditingKey {
    quint16 keyCode;
    quint64 modifiers;
    // Both texts are untranslated source strings; editingKeyRefusal translates them at the moment
    // of refusal, so the table does not depend on when a translator is installed.
    const char *keys;
    const char *action;
    // Selects the wording of the refusal only; matching works the same for both kinds.
    bool terminal;
};

constexpr quint64 kCtrl = ModifierFlag::control;
constexpr quint64 kCtrlShift = ModifierFlag::control | ModifierFlag::shift;

// Modifiers must match a row exactly, which is why codes 8 and 9 each have two rows. Code 7 with
// kCtrlShift has no row and passes.
const EditingKey kEditingKeys[] = {
    {8, kCtrl, QT_TRANSLATE_NOOP("ShortcutRules", "Ctrl + C"), QT_TRANSLATE_NOOP("ShortcutRules", "Copy"), false},
    {9, kCtrl, QT_TRANSLATE_NOOP("ShortcutRules", "Ctrl + V"), QT_TRANSLATE_NOOP("ShortcutRules", "Paste"), false},
    {7, kCtrl, QT_TRANSLATE_NOOP("ShortcutRules", "Ctrl + X"), QT_TRANSLATE_NOOP("ShortcutRules", "Cut"), false},
    {6, kCtrl, QT_TRANSLATE_NOOP("ShortcutRules", "Ctrl + Z"), QT_TRANSLATE_NOOP("ShortcutRules", "Undo"), false},
    {16, kCtrl, QT_TRANSLATE_NOOP("ShortcutRules", "Ctrl + Y"), QT_TRANSLATE_NOOP("ShortcutRules", "Redo"), false},
    {0, kCtrl, QT_TRANSLATE_NOOP("ShortcutRules", "Ctrl + A"), QT_TRANSLATE_NOOP("ShortcutRules", "Select All"), false},
    {1, kCtrl, QT_TRANSLATE_NOOP("ShortcutRules", "Ctrl + S"), QT_TRANSLATE_NOOP("ShortcutRules", "Save"), false},
    {3, kCtrl, QT_TRANSLATE_NOOP("ShortcutRules", "Ctrl + F"), QT_TRANSLATE_NOOP("ShortcutRules", "Find"), false},
    {9, kCtrlShift, QT_TRANSLATE_NOOP("ShortcutRules", "Ctrl + Shift + V"), QT_TRANSLATE_NOOP("ShortcutRules", "Paste"), true},
    {8, kCtrlShift, QT_TRANSLATE_NOOP("ShortcutRules", "Ctrl + Shift + C"), QT_TRANSLATE_NOOP("ShortcutRules", "Copy"), true},
};

// The display caps are left out, so two combinations with the same key and modifiers are equal
// even if their caps differ.
bool sameKeys(const KeyboardShortcutCombo &a, const KeyboardShortcutCombo &b)
{
    return a.keyCode == b.keyCode && (a.modifiers & ModifierFlag::shortcutMask) == (b.modifiers & ModifierFlag::shortcutMask);
}

} // namespace

bool isExemptKey(quint16 keyCode)
{
    for (const quint16 code : kExemptKeys) {
        if (code == keyCode)
            return true;
    }
    return false;
}

QStringList displayKeys(const ShortcutKeyEvent &event)
{
    QStringList keys = KeyboardShortcutCombo::buildDisplayKeys(event);
    // Modifier keys and keys with a name of their own already have their final caps; only the rest
    // need the checks below.
    if (KeyboardShortcutCombo::isModifierKey(event.keyCode) || !KeyboardShortcutCombo::keyName(event.keyCode).isEmpty())
        return keys;
    const QString characters = event.charactersIgnoringModifiers;
    // A space or a control character does not count as visible, and an empty string gives false,
    // so all three go on to the key map.
    const bool visible = std::any_of(characters.cbegin(), characters.cend(),
                                     [](QChar c) { return c.isPrint() && !c.isSpace(); });
    if (visible)
        return keys;
    // A key that types nothing visible still gets a readable cap.
    if (!characters.isEmpty())
        keys.removeLast();
    // The cap removed above was the invisible one; without characters there was none to remove. A
    // code the map does not know, say 200, becomes "Key 200".
    const auto key = MacKeymap::fromMacCode(event.keyCode);
    keys.append(key ? QString::fromUtf8(key->name) : QStringLiteral("Key %1").arg(event.keyCode));
    return keys;
}

KeyboardShortcutCombo comboFromEvent(const ShortcutKeyEvent &event)
{
    return KeyboardShortcutCombo{event.keyCode, event.modifierFlags & ModifierFlag::shortcutMask, displayKeys(event)};
}

std::optional<QString> shortcutsPageRefusal(const KeyboardShortcutCombo &combo)
{
    const quint64 modifiers = combo.modifiers & ModifierFlag::shortcutMask;
    // Escape is not exempt, so alone it gets this message; with a modifier it reaches the next
    // check. Code 122 alone passes both.
    if (modifiers == 0 && !isExemptKey(combo.keyCode) && !KeyboardShortcutCombo::isModifierKey(combo.keyCode))
        return tr("Regular keys need a modifier (Super, Ctrl, Alt, or Shift)");
    if (combo.keyCode == kEscape)
        return tr("Escape key shortcuts are not recommended");
    return std::nullopt;
}

std::optional<QString> modeSwitchPageRefusal(const KeyboardShortcutCombo &combo)
{
    const quint64 modifiers = combo.modifiers & ModifierFlag::shortcutMask;
    // Stricter than the shortcuts page for bare keys: code 122 alone is refused here. Escape with
    // a modifier is accepted.
    if (modifiers == 0 && !KeyboardShortcutCombo::isModifierKey(combo.keyCode))
        return tr("Shortcut must include a modifier key");
    return std::nullopt;
}

std::optional<QString> editingKeyRefusal(const KeyboardShortcutCombo &combo)
{
    const quint64 modifiers = combo.modifiers & ModifierFlag::shortcutMask;
    for (const EditingKey &key : kEditingKeys) {
        if (key.keyCode != combo.keyCode || key.modifiers != modifiers)
            continue;
        const QString text = key.terminal ? tr("%1 is %2 in terminals; choose a combination they do not use")
                                          : tr("%1 is %2 in Linux applications; choose a combination they do not use");
        // The two-argument form fills both places in one pass, so a percent sign in the first text
        // is not taken for a marker. Untranslated, code 8 with kCtrlShift starts "Ctrl + Shift + C
        // is Copy in terminals".
        return text.arg(tr(key.keys), tr(key.action));
    }
    return std::nullopt;
}

std::optional<QString> conflictRefusal(const KeyboardShortcutCombo &combo, ShortcutSlot slot, const AppState &state)
{
    for (const ShortcutSlot other : {ShortcutSlot::pushToTalk, ShortcutSlot::modeSwitch, ShortcutSlot::rePaste}) {
        // The slot being edited is skipped, so recording its present combination again is not a
        // conflict with itself. A new slot must also be added to the list above.
        if (other != slot && sameKeys(combo, storedShortcut(state, other)))
            return tr("Already used by the %1 shortcut").arg(slotName(other));
    }
    return std::nullopt;
}

QString slotName(ShortcutSlot slot)
{
    switch (slot) {
    case ShortcutSlot::pushToTalk: return tr("Push-to-Talk");
    case ShortcutSlot::modeSwitch: return tr("Mode-Switch");
    case ShortcutSlot::rePaste: return tr("Re-paste");
    }
    // Reached only for a value outside the enum. With no default case, compilers can warn when a
    // new slot is not handled.
    return {};
}

KeyboardShortcutCombo storedShortcut(const AppState &state, ShortcutSlot slot)
{
    switch (slot) {
    case ShortcutSlot::pushToTalk: return state.shortcut();
    case ShortcutSlot::modeSwitch: return state.modeSwitchShortcut();
    case ShortcutSlot::rePaste: return state.rePasteShortcut();
    }
    return {};
}

// Stores the combination without running any refusal rule, so the caller has to check first.
void storeShortcut(AppState &state, ShortcutSlot slot, const KeyboardShortcutCombo &combo)
{
    switch (slot) {
    case ShortcutSlot::pushToTalk: state.setShortcut(combo); break;
    case ShortcutSlot::modeSwitch: state.setModeSwitchShortcut(combo); break;
    case ShortcutSlot::rePaste: state.setRePasteShortcut(combo); break;
    }
}

} // namespace ShortcutRules
