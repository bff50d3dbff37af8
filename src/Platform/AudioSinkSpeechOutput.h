#pragma once

#include "Platform/SpeechOutput.h"

// Speech through the default audio output device (PulseAudio or PipeWire).
class AudioSinkSpeechOutput : public SpeechOutput
{
public:
    SpeechPlayback *play(const QAudioFormat &format, const QByteArray &pcm, QString *error) override;
};
