#pragma once

#include "Platform/AudioCapture.h"

#include <QVarLengthArray>

#include <cstdint>

// Turns captured buffers of any input format into 16 kHz mono signed 16-bit
// samples: channels are averaged, the rate is changed with a low-pass and
// linear interpolation. One converter serves one recording: what it carries
// over from buffer to buffer keeps the joins seamless.
class AudioConverter
{
public:
    explicit AudioConverter(const AudioFormat &input);

    const AudioFormat &inputFormat() const { return m_input; }

    // Appends the converted samples of one buffer to out (at most
    // outputCapacity of them); the buffer must be in the input format.
    // Returns how many were appended.
    qsizetype convert(const AudioBuffer &buffer, std::int16_t *out, qsizetype outputCapacity);

    // Converted samples one buffer of this many frames yields at most.
    static qsizetype outputCapacity(const AudioBuffer &buffer);

private:
    float monoSample(const char *frame) const;
    float lowPass(float sample);

    AudioFormat m_input;
    bool m_passThrough = false;
    double m_step = 1;   // input frames per output sample
    double m_next = 0;   // where the next output lies, in input frames after m_previous
    float m_previous = 0;
    bool m_started = false;
    // Moving average over about one output period, so nothing above 8 kHz folds back.
    QVarLengthArray<float, 8> m_window;
    qsizetype m_windowAt = 0;
    double m_windowSum = 0;
};
