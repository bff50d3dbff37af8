/*
 * Converts one recording, buffer by buffer, to the speech format. Each frame is averaged to one
 * sample in monoSample(), smoothed in lowPass(), and then convert() interpolates between
 * neighbouring smoothed samples. The position, the previous sample and the averaging window live
 * on between calls, so buffers must arrive in order and a new recording needs a new converter.
 */
#include "Services/Rez/AudioConverter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

AudioConverter::AudioConverter(const AudioFormat &input)
    : m_input(input)
{
    m_passThrough = input == AudioFormat::speech();
    if (input.sampleRate > 0)
        m_step = double(input.sampleRate) / AudioFormat::speech().sampleRate;
    // 48,000 Hz gives a step of 3 and a window of 3; 44,100 Hz gives 2.76, also rounded to 3. At
    // 16,000 Hz or below the window is 1 and lowPass() changes nothing.
    const int width = std::max(1, int(std::lround(m_step)));
    m_window.resize(width);
    std::fill(m_window.begin(), m_window.end(), 0.0f);
}

qsizetype AudioConverter::outputCapacity(const AudioBuffer &buffer)
{
    if (buffer.format.sampleRate <= 0)
        return 0;
    const double ratio = double(AudioFormat::speech().sampleRate) / buffer.format.sampleRate;
    // 480 frames at 48 kHz give 160, plus 32 spare for the position carried over from the buffer
    // before.
    return qsizetype(std::uint32_t(double(buffer.frameCount) * ratio)) + 32;
}

float AudioConverter::monoSample(const char *frame) const
{
    using SF = AudioFormat::SampleFormat;
    float sum = 0;
    for (int c = 0; c < m_input.channelCount; ++c) {
        switch (m_input.sampleFormat) {
        case SF::uint8: {
            const auto v = std::uint8_t(frame[c]);
            // Unsigned 8-bit audio has its silence at 128, so 0 becomes -1 and 255 just under 1.
            sum += (float(v) - 128.0f) / 128.0f;
            break;
        }
        case SF::int16: {
            std::int16_t v;
            std::memcpy(&v, frame + 2 * c, 2);
            sum += float(v) / 32768.0f;
            break;
        }
        case SF::int32: {
            std::int32_t v;
            std::memcpy(&v, frame + 4 * c, 4);
            sum += float(double(v) / 2147483648.0);
            break;
        }
        case SF::float32: {
            float v;
            std::memcpy(&v, frame + 4 * c, 4);
            sum += v;
            break;
        }
        case SF::unknown: break;
        }
    }
    return sum / float(m_input.channelCount);
}

float AudioConverter::lowPass(float sample)
{
    if (m_window.size() == 1)
        return sample;
    // The running sum swaps the oldest sample for the new one, so the cost doesn't grow with the
    // window. It is a double to keep rounding errors small over a long recording.
    m_windowSum += double(sample) - double(m_window[m_windowAt]);
    m_window[m_windowAt] = sample;
    m_windowAt = (m_windowAt + 1) % m_window.size();
    return float(m_windowSum / double(m_window.size()));
}

qsizetype AudioConverter::convert(const AudioBuffer &buffer, std::int16_t *out, qsizetype outputCapacity)
{
    if (!m_input.isValid() || !buffer.data || buffer.frameCount <= 0 || !(buffer.format == m_input))
        return 0;
    if (m_passThrough) {
        const qsizetype count = std::min(buffer.frameCount, outputCapacity);
        std::memcpy(out, buffer.data, size_t(count) * 2);
        return count;
    }

    const int frameBytes = m_input.bytesPerFrame();
    qsizetype written = 0;
    for (qsizetype i = 0; i < buffer.frameCount; ++i) {
        const float sample = lowPass(monoSample(buffer.data + i * frameBytes));
        // The very first sample only serves as the left end of the first interpolation; output
        // starts with the second frame.
        if (!m_started) {
            m_started = true;
            m_previous = sample;
            m_next = 0;
            continue;
        }
        // With a step of 3, an output at position 0 moves m_next to 3, and the next three frames
        // bring it down to 0 again: one output per three frames. With a step of 0.5 each frame
        // gives two.
        while (m_next < 1.0) {
            if (written == outputCapacity)
                return written;
            const double value = (m_previous + (sample - m_previous) * m_next) * 32768.0;
            // Full scale 1.0 becomes 32,768, one more than 16 bits can hold, hence the clamp.
            out[written++] = std::int16_t(std::clamp(std::lround(value), -32768L, 32767L));
            m_next += m_step;
        }
        m_next -= 1.0;
        m_previous = sample;
    }
    return written;
}
