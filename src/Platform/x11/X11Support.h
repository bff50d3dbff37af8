#pragma once

// Helpers shared by Orvel's X11 code. No X headers here: the display is an
// opaque pointer so that including this header never drags Xlib's macros
// into other code.

#include <QHash>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

struct _XDisplay;

namespace X11 {

using Display = _XDisplay;

// Opens a connection to $DISPLAY that reports X errors to ErrorTrap instead
// of ending the process. nullptr (and a reason) when there is none.
Display *openDisplay(QString *error);
void closeDisplay(Display *display);

// Collects the X errors of the requests made on one display while it lives
// (one trap at a time per process); finish() waits for the server's answers
// and gives the first error code, 0 when none.
class ErrorTrap
{
public:
    explicit ErrorTrap(Display *display);
    ~ErrorTrap();
    int finish();

private:
    Display *m_display;
    bool m_finished = false;
};

// The keyboard mapping of one display: keysyms per keycode, the modifier
// masks of Alt, Super and Num Lock, and the keycodes that carry no keysym.
class KeyboardMap
{
public:
    void load(Display *display);
    bool isLoaded() const { return m_perKeycode > 0; }

    int minKeycode() const { return m_min; }
    int maxKeycode() const { return m_max; }
    int keysymsPerKeycode() const { return m_perKeycode; }
    // The keysym of the first column (group 1, level 1); 0 for none.
    quint32 keysym(int keycode, int column = 0) const;
    bool isEmpty(int keycode) const;
    void setKeysyms(int keycode, quint32 keysym); // every column
    // The first keycode whose first column is the keysym; -1 for none.
    int keycodeAtFirstLevel(quint32 keysym) const;
    // The first keycode with the keysym in any column; -1 for none.
    int keycodeAnyLevel(quint32 keysym) const;

    unsigned altMask() const { return m_altMask; }
    unsigned superMask() const { return m_superMask; }
    unsigned numLockMask() const { return m_numLockMask; }
    bool isModifierKeycode(int keycode) const { return m_modifierKeycodes.contains(keycode); }
    QList<int> modifierKeycodes() const { return m_modifierKeycodes; }

    // The stored key code of a keycode (MacKeymap), or kNoMacKey.
    quint16 macKeyCode(int keycode) const;
    // X modifier mask for ModifierFlag bits (command as Super).
    unsigned xModifiers(quint64 flags) const;

    static constexpr quint16 kNoMacKey = 0xFFFF;

private:
    int m_min = 8;
    int m_max = 255;
    int m_perKeycode = 0;
    QList<quint32> m_syms;
    unsigned m_altMask = 0;
    unsigned m_superMask = 0;
    unsigned m_numLockMask = 0;
    QList<int> m_modifierKeycodes;
};

// The text a keysym types; empty for keys that type none.
QString keysymText(quint32 keysym);
// What a key shows as its characters: the text it types, else its name
// ("F5", "Left"), else nothing.
QString keyCharacters(quint32 keysym);

// Between Orvel's synthetic input and its global key listener, which share
// one display server:
// - the listener must not take Orvel's own keystrokes for the user's, so the
//   synthetic side notes each key event it sends and the listener consumes
//   the note when the event comes back;
// - while the listener holds the keyboard (a shortcut key is down), keystrokes
//   would go to the listener instead of the focused application, so the
//   synthetic side asks it to let go for the time of a burst.
namespace SyntheticEcho {
void note(int keycode, bool press);
// True (and the note is used up) when the event is one Orvel sent lately.
bool consume(int keycode, bool press);
} // namespace SyntheticEcho

class KeyboardHoldPause
{
public:
    KeyboardHoldPause();
    ~KeyboardHoldPause();
    KeyboardHoldPause(const KeyboardHoldPause &) = delete;
    KeyboardHoldPause &operator=(const KeyboardHoldPause &) = delete;

    // False when the listener did not let go of the keyboard: keys sent now
    // would go to it and be lost, so nothing may be typed.
    bool keyboardFree() const { return m_free; }

    // Whether another program holds the keyboard, as the listener sees it
    // on its own connection. A shortcut key the user still holds takes the
    // keyboard for the listener again with each repeat, which no other
    // connection can tell from another program's hold; the listener's own
    // hold does not count on its connection. Empty when no listener answers.
    std::optional<bool> heldByAnother() const;

    // The listener's side: called with true when the first burst begins
    // (returns once the keyboard is free: true, or false when it could not
    // be freed in time) and false when the last ends (returns once the
    // listener holds again what it holds outside a burst).
    static void setHandler(std::function<bool(bool pause)> handler);
    // The listener's answer for heldByAnother(), asked only during a pause.
    static void setProbe(std::function<std::optional<bool>()> probe);

private:
    bool m_free = true;
};

} // namespace X11
