#pragma once

#include "Models/KeyboardShortcutCombo.h"

#include <QString>

#include <functional>
#include <optional>

class AppState;

// The three global shortcuts Orvel keeps.
enum class ShortcutSlot { pushToTalk, modeSwitch, rePaste };

// How a recorded key event becomes a shortcut, and which ones are refused.
// The shortcuts page and the Rodaz page each have their own rules; both see
// only the four shortcut modifiers (Caps Lock, NumLock and Fn are dropped).
namespace ShortcutRules {

// Page Up, Page Down, Home, End and F1..F12: accepted without a modifier.
bool isExemptKey(quint16 keyCode);

// The key caps of an event: the stored form (modifier symbols, key names),
// never ending without a name for the key itself (a key that types nothing
// and has no name of its own takes its name from the key map).
QStringList displayKeys(const ShortcutKeyEvent &event);

// The event as a shortcut: its key code, the four modifier bits, its key caps.
KeyboardShortcutCombo comboFromEvent(const ShortcutKeyEvent &event);

// The shortcuts page: a regular key needs a modifier; Escape is refused.
std::optional<QString> shortcutsPageRefusal(const KeyboardShortcutCombo &combo);
// The Rodaz page's mode-switch box: any key with a modifier, or a lone modifier.
std::optional<QString> modeSwitchPageRefusal(const KeyboardShortcutCombo &combo);

// Refuses the keys Linux applications edit with (Ctrl with C, V, X, Z, Y, A,
// S or F) and the terminals' copy and paste (Ctrl+Shift+C, Ctrl+Shift+V): a
// global shortcut would take them away from every application. Every
// capture box applies it.
std::optional<QString> editingKeyRefusal(const KeyboardShortcutCombo &combo);

// Refuses a combination that one of the other two shortcuts already uses:
// one press must never fire two actions.
std::optional<QString> conflictRefusal(const KeyboardShortcutCombo &combo, ShortcutSlot slot, const AppState &state);

QString slotName(ShortcutSlot slot); // "Push-to-Talk", "Mode-Switch", "Re-paste"
KeyboardShortcutCombo storedShortcut(const AppState &state, ShortcutSlot slot);
void storeShortcut(AppState &state, ShortcutSlot slot, const KeyboardShortcutCombo &combo);

} // namespace ShortcutRules
