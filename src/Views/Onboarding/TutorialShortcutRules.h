#pragma once

#include "Models/KeyboardShortcutCombo.h"

#include <QString>

#include <optional>

// The onboarding tutorial's rules for a new push-to-talk shortcut. They see
// the four shortcut modifiers only (Caps Lock and NumLock never count as a
// modifier), so a bare letter can never become push-to-talk.
namespace TutorialShortcutRules {

// Why the combination is refused, or none when it is accepted. In order: a
// regular key needs a modifier (a lone modifier key such as Right Alt is
// fine); Super with Return, Tab or Escape belongs to the desktop; Escape is
// refused with any modifier.
std::optional<QString> refusal(const KeyboardShortcutCombo &combo);

} // namespace TutorialShortcutRules
