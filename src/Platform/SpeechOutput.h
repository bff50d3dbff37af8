#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QObject>

// One phrase of decoded speech that is playing.
class SpeechPlayback : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Stops at once; finished() is not emitted for a stopped playback.
    virtual void stop() = 0;

Q_SIGNALS:
    // The phrase played to its end (successfully) or the device failed.
    void finished(bool successfully);
};

// Where spoken feedback is played: the desktop's sound output, or a fake in
// tests.
class SpeechOutput
{
public:
    virtual ~SpeechOutput() = default;

    // Starts playing PCM audio of the given format. Returns the playback,
    // owned by the caller, or nullptr with a readable reason in *error.
    virtual SpeechPlayback *play(const QAudioFormat &format, const QByteArray &pcm, QString *error) = 0;
};
