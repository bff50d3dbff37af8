#pragma once

#include <QString>

// What Orvel needs from the system to work, checked by trying it: Linux asks
// no permission for any of these.
enum class Permission {
    microphone,      // an audio input exists and opens
    accessibility,   // an X11 display with XTEST and XInput 2.1 (global keys, typing)
    screenRecording, // a grab of the root window returns a picture
};

class PermissionChecks
{
public:
    // quick: cheap enough for a poll every second. thorough: the user asked
    // to check again, so repeat whatever the quick check remembers.
    enum class Depth { quick, thorough };

    virtual ~PermissionChecks() = default;

    virtual bool isGranted(Permission permission, Depth depth) = 0;
    // Why the permission is not granted, as one sentence for the user; empty
    // when it is granted or nothing more can be said.
    virtual QString problem(Permission permission) = 0;

    // The checks of this machine; lives as long as the process.
    static PermissionChecks *platform();
};
