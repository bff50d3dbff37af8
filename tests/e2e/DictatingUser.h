#pragma once

#include "UserKeyboard.h"

#include <QString>

// The user in front of Orvel: holds the push-to-talk shortcut (Super+Page Up,
// the default) with XTest on a connection of its own, speaks into the rig's
// virtual microphone and presses Escape.
class DictatingUser
{
public:
    bool isReady() const { return m_keyboard.isOpen(); }

    void holdPushToTalk();
    void releasePushToTalk();
    // Lets go of Super only; Page Up stays down.
    void letGoOfSuper();
    void pressEscape();
    // Lets go of every key this user may hold (after a failure mid-hold).
    void letGoOfEverything();

    // Plays the WAV file into the virtual microphone (paplay -d vmic_sink)
    // and returns once it has been played, serving the event loop meanwhile.
    bool speak(const QString &wavPath, QString *error);

private:
    UserKeyboard m_keyboard;
};
