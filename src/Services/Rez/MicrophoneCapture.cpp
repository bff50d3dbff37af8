/*
 * Measures the loudness of one buffer as a row of bars, without keeping anything between calls.
 * Each early return hands back the zeros prepared at the start, so a caller gets barCount values
 * whatever the buffer holds.
 */
#include "Services/Rez/MicrophoneCapture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

QList<double> MicrophoneCapture::computeLevels(const AudioBuffer &buffer, int barCount)
{
    // A negative count gives an empty list instead of an invalid size.
    QList<double> levels(std::max(barCount, 0), 0.0);
    const qsizetype frames = buffer.data ? buffer.frameCount : 0;
    if (frames <= 0 || barCount <= 0)
        return levels;
    // 1,000 frames over 30 bars give runs of 33; the last 10 frames are left out.
    const qsizetype chunk = frames / barCount;
    if (chunk == 0)
        return levels;

    using SF = AudioFormat::SampleFormat;
    const SF format = buffer.format.sampleFormat;
    if (format != SF::float32 && format != SF::int16)
        return levels;
    const int frameBytes = buffer.format.bytesPerFrame();

    for (int bar = 0; bar < barCount; ++bar) {
        const qsizetype from = bar * chunk;
        const qsizetype to = std::min((bar + 1) * chunk, frames);
        float sum = 0;
        for (qsizetype i = from; i < to; ++i) {
            // Steps by whole frames and reads the first sample of each, which is channel 0.
            const char *sample = buffer.data + i * frameBytes;
            float value;
            if (format == SF::float32) {
                std::memcpy(&value, sample, 4);
            } else {
                std::int16_t v;
                std::memcpy(&v, sample, 2);
                value = float(v) / 32767.0f;
            }
            sum += value * value;
        }
        const float rms = std::sqrt(sum / float(to - from));
        // Speech is far below full scale, so it is raised: an RMS of 0.2 shows as 0.6, and from
        // about 0.33 the bar is full.
        levels[bar] = double(std::min(3.0f * rms, 1.0f));
    }
    return levels;
}
