#pragma once

#include <QSet>
#include <QString>

struct _XDisplay;

// The user's hands in the X11 tests: key presses and releases by keysym name
// ("Super_L", "Prior", "a") and pointer clicks, sent through XTEST on a
// connection of the test's own, so Orvel sees them as the user's.
class UserKeyboard
{
public:
    UserKeyboard();
    ~UserKeyboard();

    bool isOpen() const { return m_display != nullptr; }
    void press(const QString &keysymName);
    void release(const QString &keysymName);
    void tap(const QString &keysymName);
    // Takes every key of a combination (another client holding a shortcut).
    bool grabKey(const QString &keysymName, unsigned modifiers);
    void ungrabKey(const QString &keysymName, unsigned modifiers);
    bool grabKeyboard();
    void ungrabKeyboard();
    // Maps a small window of this connection's own and gives it the keyboard
    // focus (another program than the witness); it goes with the keyboard.
    bool focusWindowOfItsOwn();
    // Moves the pointer to a point of the screen and clicks the left button
    // there; returns once the click has reached the window under the pointer.
    void clickAt(int x, int y);
    // Gives the keyboard focus to another client's window, as a window
    // manager would (the rig runs none).
    bool focusWindow(quint64 window);
    // Makes the display repeat held keys, as desktops do; true once it does.
    static bool turnAutoRepeatOn();
    static quint32 keysym(const QString &keysymName);
    static unsigned superMask();
    static unsigned controlMask();
    static unsigned shiftMask();

private:
    int keycode(const QString &keysymName) const;
    _XDisplay *m_display = nullptr;
    // Keys pressed and not yet released; a test that stops early leaves none down.
    QSet<int> m_down;
};
