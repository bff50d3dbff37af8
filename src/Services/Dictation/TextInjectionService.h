#pragma once

#include <QString>

#include <optional>

class Clipboard;
class SyntheticInput;

// Puts text at the cursor of whatever application has the keyboard focus and
// reads that application's selection.
//
// - typeAtCursor pastes through the clipboard: the clipboard's contents are
//   saved (every representation, images included), the text goes on it,
//   Control+V follows 0.05 s later and the saved contents come back 0.3 s
//   after that. A paste that starts while an earlier one still waits for
//   its restore is queued behind it, so the user's own clipboard is what
//   remains at the end however quickly pastes follow each other.
// - typeText and deleteCharacters send keystrokes and return when the last
//   one is sent, so calls made one after another on one thread keep their
//   order.
// - getSelectedText reads the selection (X11's PRIMARY selection) without
//   any keystroke and without touching the clipboard.
class TextInjectionService
{
public:
    // Main thread. Trims whitespace and line breaks from both ends; an empty
    // result changes nothing. Returns before the paste happens.
    static void typeAtCursor(const QString &text);
    // Any thread; blocks until the selection owner answers.
    static std::optional<QString> getSelectedText();
    // That many backspaces; nothing for 0 or less.
    static void deleteCharacters(int count);
    // Types a non-empty text exactly.
    static void typeText(const QString &text);

    // Tests replace the platform's clipboard and synthetic input (nullptr
    // restores them).
    static void setPlatform(Clipboard *clipboard, SyntheticInput *input);
};
