#pragma once

#include "Platform/SpeechOutput.h"

// Speech through the default audio output device (PulseAudio or PipeWire),
// opened and played on the sound thread (SoundThread): play() returns at once.
// An output that turns out missing or cannot be opened ends the playback
// unsuccessfully; once the output was found missing, later phrases are
// refused at once.
class AudioSinkSpeechOutput : public SpeechOutput
{
public:
    SpeechPlayback *play(const QAudioFormat &format, const QByteArray &pcm, QString *error) override;
};
