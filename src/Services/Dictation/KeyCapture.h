#pragma once

#include "Models/KeyboardShortcutCombo.h"

#include <functional>
#include <memory>

// Records a new shortcut. While a capture runs, each key press goes to the
// handler instead of its usual target (an application, Orvel's own window or
// Orvel's global shortcuts), and a modifier key pressed and released on its
// own is handed over, at its release, as a key press of that modifier key
// with no modifiers, so that a lone modifier (Right Alt) can become a
// shortcut.
//
// It listens in two places: Orvel's own windows (while Orvel is active) and
// the global key listener of HotkeyService (every key of the machine, while
// that listener runs in full). Main thread only.
class KeyCapture
{
public:
    using Handler = std::function<void(const ShortcutKeyEvent &event)>;
    class Token;

    // Starts a capture; the token stays with the caller until stop().
    static std::shared_ptr<Token> start(Handler handler);
    // Ends the capture of the token (a null token: nothing) and clears the
    // global hand-off, whichever capture installed it.
    static void stop(const std::shared_ptr<Token> &token);
};
