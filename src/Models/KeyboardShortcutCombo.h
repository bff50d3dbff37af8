#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// Modifier flag bits of stored shortcuts (the form they keep on disk).
namespace ModifierFlag {
inline constexpr quint64 shift = 0x20000;
inline constexpr quint64 control = 0x40000;
inline constexpr quint64 option = 0x80000;
inline constexpr quint64 command = 0x100000;
inline constexpr quint64 function = 0x800000;
// What readers of stored shortcuts keep: shift, control, option, command.
inline constexpr quint64 shortcutMask = 0x1E0000;
} // namespace ModifierFlag

// A key event as the shortcut code sees it: the stored key code, the flags in
// the stored bit layout and the characters the key types without modifiers.
struct ShortcutKeyEvent {
    quint16 keyCode = 0;
    quint64 modifierFlags = 0;
    QString charactersIgnoringModifiers;
};

// One global shortcut: a key with modifiers, or a lone modifier key
// (modifiers 0 and the modifier key's own code).
struct KeyboardShortcutCombo {
    quint16 keyCode = 0;
    quint64 modifiers = 0;
    QStringList displayKeys;

    static const KeyboardShortcutCombo &defaultCombo(); // push-to-talk: command + Page Up
    static const KeyboardShortcutCombo &modeSwitchDefault(); // command + shift + G
    // Re-paste: command (Super) + shift + V. Control + Shift + V is the paste
    // key of Linux terminals, which a global shortcut would take from them; a
    // stored re-paste shortcut is kept whatever it is.
    static const KeyboardShortcutCombo &rePasteDefault();

    // Strict decoding: all three members with their types, key code 0..65535,
    // modifiers a non-negative integer. Other members are ignored.
    static std::optional<KeyboardShortcutCombo> fromJson(const QByteArray &json);
    QByteArray toJson() const;

    bool isModifierOnly() const;
    // The same combination with only the four shortcut modifier bits kept.
    KeyboardShortcutCombo masked() const;
    QString displayText() const { return displayKeys.join(QLatin1Char(' ')); }
    // The key caps as shown on Linux: Super, Alt, Ctrl and Shift in place of
    // the stored symbols, in the stored order; built from the codes when the
    // stored list is empty.
    QStringList shownKeys() const;

    static bool isModifierKey(quint16 keyCode);
    static std::optional<quint64> modifierFlag(quint16 keyCode);
    static QString modifierKeyName(quint16 keyCode); // empty for a non-modifier key
    static QString keyName(quint16 keyCode);         // the named keys only; empty otherwise
    static QStringList buildDisplayKeys(const ShortcutKeyEvent &event);

    friend bool operator==(const KeyboardShortcutCombo &, const KeyboardShortcutCombo &) = default;
};
