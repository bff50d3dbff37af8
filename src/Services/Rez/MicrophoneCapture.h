#pragma once

#include "Platform/AudioCapture.h"

#include <QList>

// The level meter of the recording bars.
class MicrophoneCapture
{
public:
    // barCount levels in 0 to 1 over channel 0 of the buffer, in its own
    // format: the frames are split into barCount equal runs (the rest is not
    // measured) and each bar is 3 × the run's RMS, at most 1. Float samples
    // count as they are, 16-bit ones divided by 32,767; other formats and
    // buffers with fewer frames than bars give zeros.
    static QList<double> computeLevels(const AudioBuffer &buffer, int barCount);

    MicrophoneCapture() = delete;
};
