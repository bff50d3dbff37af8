/*
 * Tests a combination against three rules in turn and returns the message of the first one broken,
 * or nullopt.
 */
#include "Views/Onboarding/TutorialShortcutRules.h"

#include <QCoreApplication>

namespace TutorialShortcutRules {
namespace {

constexpr quint16 kReturn = 36;
constexpr quint16 kTab = 48;
constexpr quint16 kEscape = 53;

QString tr(const char *text)
{
    return QCoreApplication::translate("TutorialShortcutRules", text);
}

} // namespace

std::optional<QString> refusal(const KeyboardShortcutCombo &combo)
{
    const quint64 modifiers = combo.modifiers & ModifierFlag::shortcutMask;
    if (modifiers == 0 && !KeyboardShortcutCombo::isModifierKey(combo.keyCode))
        return tr("Shortcut must include modifier keys (Super, Ctrl, Alt, or Shift)");
    const bool systemKey = combo.keyCode == kReturn || combo.keyCode == kTab || combo.keyCode == kEscape;
    // Exact equality means Super and no other modifier: Super+Shift+Tab is accepted, while
    // Super+Shift+Escape passes here and is refused by the next rule.
    if (systemKey && modifiers == ModifierFlag::command)
        return tr("This combination conflicts with system shortcuts");
    if (combo.keyCode == kEscape)
        return tr("Escape key shortcuts are not recommended");
    return std::nullopt;
}

} // namespace TutorialShortcutRules
