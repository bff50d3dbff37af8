#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class Clipboard;
class SyntheticInput;

// Puts text at the cursor of whatever application has the keyboard focus and
// reads that application's selection.
//
// - typeAtCursor pastes through the clipboard: the clipboard's contents are
//   saved (every representation, images included), the text goes on it,
//   Control+V follows 0.05 s later and the saved contents come back 0.3 s
//   after that, unless the clipboard no longer holds the pasted text (the
//   user copied something meanwhile). A paste that starts while an earlier
//   one still waits for its restore is queued behind it, so the user's own
//   clipboard is what remains at the end however quickly pastes follow each
//   other: a paste that follows at once keeps the earlier paste's saved
//   contents and gives them back when the last one is done. Clipboard
//   contents that cannot be saved completely in a short time are left alone
//   and the text is typed instead. When another program holds the keyboard,
//   or the keystroke cannot be sent, nothing is sent and the text stays on
//   the clipboard for the user to paste.
//   Terminals do not paste on Control+V: the focused window's application
//   decides the key (pasteKeyFor), and a terminal without a paste key of
//   the clipboard gets the text typed.
// - typeText and deleteCharacters send keystrokes and return when the last
//   one is sent, so calls made one after another on one thread keep their
//   order. Nothing is sent while another program holds the keyboard.
// - Text typed into a terminal, by any of these ways, goes on one line, its
//   line breaks and tabs as spaces: a typed line break would run the line.
// - Pasted, typed and left on the clipboard alike, text loses its control
//   characters but tab and line feed (withoutControlCharacters): an escape
//   sequence in a model's answer could end a terminal's bracketed paste and
//   have the rest run, or drive the program.
// - getSelectedText reads the selection (X11's PRIMARY selection) of the
//   focused window without any keystroke and without touching the clipboard.
class TextInjectionService
{
public:
    enum class PasteOutcome {
        pasted,          // the paste keystroke went out
        typed,           // typed instead: a terminal without a paste key, or a clipboard not saved in time
        heldElsewhere,   // another program holds the keyboard: nothing sent, the text is on the clipboard
        keysFailed,      // the keystroke could not be sent: the text is on the clipboard
        notDelivered,    // typing instead failed too: nothing sent, the clipboard untouched
    };
    using PasteDone = std::function<void(PasteOutcome)>;

    // How text reaches the focused application.
    enum class PasteKey {
        control,      // Control+V
        controlShift, // Control+Shift+V: terminals that paste the clipboard so
        typing,       // a terminal with no key for the clipboard (xterm): typed
    };
    // By the application's name (its window class, any case); none or an
    // unknown one pastes with Control+V.
    static PasteKey pasteKeyFor(const std::optional<QString> &applicationName);

    // Main thread. Trims whitespace and line breaks from both ends; an empty
    // result changes nothing (done is not called). Returns before the paste
    // happens; done runs on the main thread once the outcome is known.
    static void typeAtCursor(const QString &text, PasteDone done = {});
    // What the result bubble says about an outcome; empty when the text arrived.
    static QString outcomeMessage(PasteOutcome outcome);
    // Any thread; waits at most `timeout` for the selection's owner. None when
    // nothing is selected or the selection belongs to a window that does not
    // have the focus (it may be hours old).
    static std::optional<QString> getSelectedText(std::chrono::milliseconds timeout = std::chrono::milliseconds(500));
    // That many backspaces; nothing for 0 or less. False when they could not be sent.
    static bool deleteCharacters(int count);
    // Types the text exactly (see above for terminals and control
    // characters). False when it could not be sent.
    static bool typeText(const QString &text);
    // Puts the text on the clipboard, for the user to paste by hand.
    static void leaveOnClipboard(const QString &text);
    // The text without control characters (C0, DEL, C1) but tab and line
    // feed; a carriage return, alone or before a line feed, is one line feed.
    static QString withoutControlCharacters(const QString &text);

    // Tests replace the platform's clipboard and synthetic input (nullptr
    // restores them), and the two delays of a paste.
    static void setPlatform(Clipboard *clipboard, SyntheticInput *input);
    static void setPasteDelays(std::chrono::milliseconds beforePaste, std::chrono::milliseconds beforeRestore);
    // Tests name the focused application (none: ask the display again).
    static void setFrontApplication(std::function<std::optional<QString>()> frontApplication);
    // Whether a paste is under way or waiting (its clipboard not yet given back).
    static bool isPasting();

    static constexpr std::chrono::milliseconds kSnapshotWithin{500};
};
