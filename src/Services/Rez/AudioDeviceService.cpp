/*
 * Answers questions about the inputs by asking the audio system afresh on each call, so a device
 * plugged in or removed in between is noticed. The passed system is used when there is one, the
 * platform's otherwise. Choosing a device looks its id up in that same list before the capture is
 * told.
 */
#include "Services/Rez/AudioDeviceService.h"

#include "Platform/AudioCapture.h"

namespace AudioDeviceService {
namespace {

AudioSystem &systemOrPlatform(AudioSystem *system) { return system ? *system : *AudioSystem::platform(); }

} // namespace

QList<AudioInputDevice> listInputDevices(AudioSystem *system) { return systemOrPlatform(system).inputDevices(); }

bool hasAnyInputDevice(AudioSystem *system)
{
    const QList<AudioInputDevice> devices = listInputDevices(system);
    // Monitors replay what an output plays, so a list holding nothing else counts as no
    // microphone.
    return std::any_of(devices.begin(), devices.end(), [](const AudioInputDevice &d) { return !d.isMonitor(); });
}

QString noMicrophoneText()
{
    return QStringLiteral("No microphone found \u2014 connect one and check that the sound server (PipeWire or "
                          "PulseAudio) is running. The input is chosen in Settings \u203a Model.");
}

bool setInputDevice(AudioCapture &capture, const QString &deviceID, AudioSystem *system)
{
    // The capture isn't touched here, so a device selected on it earlier stays selected.
    if (deviceID.isEmpty() || deviceID == QLatin1String("default"))
        return true;
    const QList<AudioInputDevice> devices = listInputDevices(system);
    const bool known = std::any_of(devices.begin(), devices.end(),
                                   [&](const AudioInputDevice &d) { return d.id == deviceID; });
    // An id that isn't listed never reaches the capture; for a listed one the capture's own answer
    // decides.
    return known && capture.selectDevice(deviceID);
}

} // namespace AudioDeviceService
