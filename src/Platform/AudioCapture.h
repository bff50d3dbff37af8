#pragma once

#include "Models/AudioInputDevice.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

// How the samples of a captured buffer are laid out: interleaved frames of
// channelCount samples in sampleFormat, sampleRate frames per second.
struct AudioFormat {
    enum class SampleFormat { unknown, uint8, int16, int32, float32 };

    int sampleRate = 0;
    int channelCount = 0;
    SampleFormat sampleFormat = SampleFormat::unknown;

    int bytesPerSample() const;
    int bytesPerFrame() const { return bytesPerSample() * channelCount; }
    bool isValid() const { return sampleRate > 0 && channelCount > 0 && bytesPerSample() > 0; }

    // 16 kHz, one channel, signed 16-bit: what the speech engine keeps.
    static AudioFormat speech() { return {16000, 1, SampleFormat::int16}; }

    friend bool operator==(const AudioFormat &, const AudioFormat &) = default;
};

// One buffer as the input delivered it; the data is only valid during the call.
struct AudioBuffer {
    const char *data = nullptr;
    qsizetype frameCount = 0;
    AudioFormat format;
};

// One recording from one input device. It records on a thread of its own and
// hands every buffer (about 1024 frames) to the buffer handler on that thread.
// Created, started and stopped on the main thread.
class AudioCapture
{
public:
    using BufferHandler = std::function<void(const AudioBuffer &)>;
    // reason: a user-facing sentence. Called on the capture thread.
    using FailureHandler = std::function<void(const QString &reason)>;

    virtual ~AudioCapture() = default;

    // Records from the input with this id instead of the system's default;
    // false when no input device has that id.
    virtual bool selectDevice(const QString &id) = 0;
    // The format the buffers will arrive in: 16 kHz mono 16-bit when the
    // device takes it, else a format it offers. Sample rate 0 when there is
    // no usable input.
    virtual AudioFormat inputFormat() = 0;
    // Both are set before start() and not changed while recording.
    virtual void setBufferHandler(BufferHandler handler) = 0;
    // For an input that stops delivering while recording (unplugged, gone).
    virtual void setFailureHandler(FailureHandler handler) = 0;
    // False with a description of the failure when recording cannot begin.
    virtual bool start(QString *error) = 0;
    // Stops recording; no handler runs after it returns. Safe to call twice.
    virtual void stop() = 0;
};

// The machine's audio inputs.
class AudioSystem
{
public:
    virtual ~AudioSystem() = default;

    // Every input device, in the order the sound server lists them.
    virtual QList<AudioInputDevice> inputDevices() = 0;
    virtual std::unique_ptr<AudioCapture> makeCapture() = 0;

    // The sound server's inputs (PulseAudio or PipeWire through Qt Multimedia).
    static AudioSystem *platform();
};
