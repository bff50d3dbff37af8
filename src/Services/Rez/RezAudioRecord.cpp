/*
 * Stores a stream's samples together with a loudness entry per chunk, and answers from those
 * entries where a pause lies and whether there was speech. Samples and entries are appended under
 * one lock, so a reader never finds an entry without its audio. slice() then cuts by the same
 * sample positions.
 */
#include "Services/Rez/RezAudioRecord.h"

#include "Services/Rez/RezSTTService.h"

#include <algorithm>
#include <cmath>

void RezAudioRecord::clear()
{
    QMutexLocker lock(&m_lock);
    m_pcm.resize(0);
    m_energy.resize(0);
}

void RezAudioRecord::append(const std::int16_t *samples, qsizetype count, float sumOfSquares)
{
    QMutexLocker lock(&m_lock);
    m_pcm.append(reinterpret_cast<const char *>(samples), count * 2);
    // The samples go in first, so that end counts this chunk too.
    m_energy.append({m_pcm.size() / 2, std::sqrt(sumOfSquares / float(count))});
}

qint64 RezAudioRecord::sampleCount() const
{
    QMutexLocker lock(&m_lock);
    return m_pcm.size() / 2;
}

QList<RezAudioRecord::Energy> RezAudioRecord::energy() const
{
    QMutexLocker lock(&m_lock);
    return m_energy;
}

std::optional<qint64> RezAudioRecord::pauseCut(qint64 after, float threshold) const
{
    // Works on a copy, so the capture thread isn't held up during the walk. energy() takes the
    // lock itself, and it isn't recursive, so it must not be held here.
    const QList<Energy> entries = energy();
    bool inRun = false;
    qint64 runStart = 0;
    qint64 previousEnd = 0;
    std::optional<qint64> result;
    for (const Energy &entry : entries) {
        if (entry.end > after) {
            if (entry.rms < threshold) {
                if (!inRun) {
                    inRun = true;
                    // A chunk starts where the one before it ended, so the run may begin slightly
                    // before `after`.
                    runStart = previousEnd;
                }
                // A run from 16,000 to 20,800 is just long enough and cuts at 18,400. As the run
                // grows the cut moves on, and a later run replaces it.
                if (entry.end - runStart >= kPauseLength)
                    result = (runStart + entry.end) / 2;
            } else {
                inRun = false; // louder, or not a number
            }
        }
        previousEnd = entry.end;
    }
    return result;
}

bool RezAudioRecord::hasSpeech(qint64 a, qint64 b) const
{
    QMutexLocker lock(&m_lock);
    return std::any_of(m_energy.cbegin(), m_energy.cend(),
                       [&](const Energy &e) { return a < e.end && e.end <= b && e.rms >= kSpeechRMS; });
}

QByteArray RezAudioRecord::slice(qint64 a, qint64 b) const
{
    QMutexLocker lock(&m_lock);
    const qint64 count = m_pcm.size() / 2;
    const qint64 from = std::clamp<qint64>(a, 0, count);
    // With from as the lower bound, an end before the start gives an empty WAV instead of a
    // negative length.
    const qint64 to = std::clamp<qint64>(b, from, count);
    return RezSTTService::wav(QByteArrayView(m_pcm).sliced(from * 2, (to - from) * 2));
}
