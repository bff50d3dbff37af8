#pragma once

#include "Models/KeyboardShortcutCombo.h"

#include <QString>

#include <memory>
#include <optional>

class QKeyEvent;

// One key event seen by the global key listener, in the stored key codes of
// MacKeymap and the ModifierFlag bits.
struct GlobalKeyEvent {
    enum class Type { keyDown, keyUp, flagsChanged };

    static constexpr quint16 kUnknownKey = 0xFFFF; // a key MacKeymap does not know

    Type type = Type::keyDown;
    quint16 keyCode = kUnknownKey;
    // The modifiers the user holds; for flagsChanged, after the change.
    quint64 modifierFlags = 0;
    // An autorepeated key down, or the release the display sends before it
    // (X repeats a held key as a release and a press of the same time).
    bool isRepeat = false;
    // flagsChanged: whether the modifier key itself went down (true) or up
    // (false), when the listener knows. The flags alone cannot tell when its
    // twin on the other side of the keyboard is held.
    std::optional<bool> modifierKeyDown;
    // What the key types with no modifier held (its name for keys that type
    // nothing, such as "F5" or "Left").
    QString charactersIgnoringModifiers;

    ShortcutKeyEvent toShortcutKeyEvent() const { return {keyCode, modifierFlags, charactersIgnoringModifiers}; }

    // The same for a key event addressed to one of Orvel's own windows: a key
    // down or up, or flagsChanged for a modifier key going down or up. None
    // for an event that is not a key press or release.
    static std::optional<GlobalKeyEvent> fromApplicationEvent(const QKeyEvent &event);
    // Asks the display to repeat a held key to Orvel's own windows as key
    // downs only, with no release before each: a key held in Orvel's window
    // then goes up once, when the user lets go. Where the display cannot,
    // repeats still come as release and press pairs, marked isRepeat when
    // the pair is seen together. Main thread, once the application exists.
    static void makeApplicationAutoRepeatDetectable();
};

// Watches the keyboard whatever application has the focus, on a thread of its
// own, in one of two modes:
// - full: every key down of a grabbed combination (and of the whole keyboard
//   while capturing) is offered to the handler, which decides on the spot
//   whether the focused application gets it; key ups and modifier changes of
//   the whole keyboard are reported too;
// - hotKeys: only grabbed combinations, reported by id as pressed and
//   released (autorepeat filtered out); no Escape, modifier or capture.
// Orvel's own synthetic keystrokes are never reported.
class GlobalKeyListener
{
public:
    enum class Mode { full, hotKeys };

    class Handler
    {
    public:
        virtual ~Handler() = default;
        // Listener thread, full mode. Answers true to take a key down away
        // from the focused application (ignored for other types).
        virtual bool handleKeyEvent(const GlobalKeyEvent &event) = 0;
        // Listener thread, hot-key mode.
        virtual void handleHotKey(int id, bool pressed) = 0;
    };

    virtual ~GlobalKeyListener() = default;

    // The platform's listener.
    static std::unique_ptr<GlobalKeyListener> create();

    // Connects to the display; false and a status (an error number for the
    // log) when it cannot. The handler must outlive the listener.
    virtual bool open(Mode mode, Handler *handler, int *status) = 0;
    // After open, before start: takes a key combination away from other
    // applications. 0 when done, else an error status (another program holds
    // the combination, or the key does not exist on this keyboard). A
    // modifier-only combination grabs nothing and answers 0.
    virtual int grab(int id, const KeyboardShortcutCombo &combo) = 0;
    // The status grab() answers when another program holds the combination.
    static constexpr int kTakenStatus = 10; // X11's BadAccess
    virtual void start() = 0;
    // Full mode: while true, every key down of the keyboard goes to the
    // handler and to no application. Once it returns after the listener has
    // started, that holds (or, for false, no longer holds) for the next key.
    virtual void setCapturing(bool capturing) = 0;
    // Undoes everything; the thread has ended when this returns.
    virtual void close() = 0;
};
