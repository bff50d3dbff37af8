#pragma once

#include <QPointF>
#include <QString>

#include <chrono>
#include <optional>

// Keyboard and mouse input that Orvel sends to whatever application has the
// focus, as if the user typed or clicked. Keys are named by the stored (mac)
// key codes of MacKeymap and modifiers by the ModifierFlag bits.
//
// Every operation is synchronous and safe to call from any thread; calls from
// several threads are serialised. Operations return once the events are with
// the display server, after the delays they name. Without a display that
// accepts synthetic input (no X11 session, no XTEST) they do nothing and
// answer false (or no position).
//
// Before any key event, keys the user still holds (modifiers, and the key
// about to be pressed) are released, so a held push-to-talk modifier never
// turns Orvel's keystrokes into other shortcuts; they are not pressed again.
class SyntheticInput
{
public:
    enum class MouseButton { left, right, middle };

    virtual ~SyntheticInput() = default;

    // The process-wide instance: the X11 implementation when a display with
    // XTEST can be reached, else one that does nothing.
    static SyntheticInput &shared();

    virtual bool isAvailable() const = 0;

    // One key press and release. `modifiers` are ModifierFlag bits held around
    // the key; command acts as Control, since Linux applications use Control
    // where macOS uses Command (paste is pressKey(9, command)). `hold` is the
    // time between the key's down and up events.
    virtual bool pressKey(quint16 macKeyCode, quint64 modifiers,
                          std::chrono::milliseconds hold = std::chrono::milliseconds(0)) = 0;

    // Types the text exactly, any Unicode character included (accents, emoji,
    // CJK, combining marks), one character after the other with
    // `perCharacter` between them. Line feeds type Return and tabs Tab.
    // False when the keys could not be sent, or when a character has no key
    // to type it with: then nothing of the text is sent.
    virtual bool typeText(const QString &text,
                          std::chrono::milliseconds perCharacter = std::chrono::milliseconds(0)) = 0;

    // Releases every modifier key that is down (the user's included).
    virtual bool releaseHeldModifiers() = 0;

    // True when another program holds the whole keyboard (a password prompt,
    // a screen locker): synthetic keystrokes then go to that program.
    virtual bool isKeyboardHeldElsewhere() = 0;

    // Pointer position in global screen coordinates (origin top left).
    virtual std::optional<QPointF> pointerPosition() = 0;
    virtual bool moveMouse(const QPointF &to) = 0;
    // `count` clicks at the point (or where the pointer is): each a button
    // down, 30 ms, button up, with 50 ms between clicks, so 2 is a double
    // click. A count below 1 sends nothing.
    virtual bool click(const std::optional<QPointF> &at, MouseButton button, int count) = 0;
    // Left button down at `from` (50 ms), moves to `to` in 60 steps a second
    // over `seconds` (at least one step), button up at `to`.
    virtual bool drag(const QPointF &from, const QPointF &to, double seconds) = 0;
};
