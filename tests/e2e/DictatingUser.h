#pragma once

#include "UserKeyboard.h"

#include <QPoint>
#include <QString>

// The user in front of Orvel: holds the push-to-talk shortcut (Super+Page Up,
// the default) with XTest on a connection of its own, speaks into the rig's
// virtual microphone, presses the mode-switch shortcut (Super+Shift+G), other
// keys and clicks.
class DictatingUser
{
public:
    bool isReady() const { return m_keyboard.isOpen(); }

    void holdPushToTalk();
    void releasePushToTalk();
    // Lets go of Super only; Page Up stays down.
    void letGoOfSuper();
    void pressModeSwitch();
    void pressEscape();
    void pressReturn();
    // Presses and releases one key, by keysym name ("Down", "Tab", "z").
    void tap(const QString &keysymName);
    // A click at a point of the screen.
    void click(const QPoint &point);
    // Puts the keyboard on a window (there is no window manager to do it).
    bool focus(quint64 window);
    // Lets go of every key this user may hold (after a failure mid-hold).
    void letGoOfEverything();

    // Plays the WAV file into the virtual microphone (paplay -d vmic_sink)
    // and returns once it has been played, serving the event loop meanwhile.
    bool speak(const QString &wavPath, QString *error);

private:
    UserKeyboard m_keyboard;
};
