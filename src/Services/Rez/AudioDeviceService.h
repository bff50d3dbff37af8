#pragma once

#include "Models/AudioInputDevice.h"

#include <QList>
#include <QString>

class AudioCapture;
class AudioSystem;

// The audio input devices and the choice of one for a recording. Device ids
// are the sound server's source names; "default" stands for the system's
// default input. No state; every operation runs on the main thread. The
// optional system is for tests; by default the platform's is asked.
namespace AudioDeviceService {

// Every input device, in the order the sound server lists them (no sorting,
// no extra "default" entry).
QList<AudioInputDevice> listInputDevices(AudioSystem *system = nullptr);

// Whether a microphone exists: an input that is not the monitor of an
// output. No input, only monitors or no sound server is the missing-microphone case.
bool hasAnyInputDevice(AudioSystem *system = nullptr);

// What the user reads when there is no microphone.
QString noMicrophoneText();

// Makes the device the capture's input. True when it is, or when nothing was
// to be changed ("default" or an empty id); false when no input has that id.
bool setInputDevice(AudioCapture &capture, const QString &deviceID, AudioSystem *system = nullptr);

} // namespace AudioDeviceService
