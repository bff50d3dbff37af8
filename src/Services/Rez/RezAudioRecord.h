#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>

#include <cstdint>
#include <optional>

// What the Rez engine has captured of one stream: every 16 kHz mono 16-bit
// sample, and one energy entry per captured buffer ("chunk"). Positions are
// sample counts from the start of the stream. The capture thread appends;
// the main thread measures and cuts. One lock guards both, held only for
// short spans and never across a callback.
class RezAudioRecord
{
public:
    struct Energy {
        qint64 end = 0; // samples in the record right after the chunk was appended
        float rms = 0;  // of the chunk's samples, each divided by 32,768
    };

    // Empties the record (its storage is kept for the next stream).
    void clear();
    // Appends one chunk; sumOfSquares is over its samples ÷ 32,768.
    void append(const std::int16_t *samples, qsizetype count, float sumOfSquares);

    qint64 sampleCount() const;
    QList<Energy> energy() const;

    // Where to cut in the latest quiet run (every chunk's rms below the
    // threshold) of at least 0.3 s among the chunks that end after `after`:
    // the midpoint of the run's start and the end of its last quiet chunk.
    std::optional<qint64> pauseCut(qint64 after, float threshold) const;
    // Whether a chunk ending in (a, b] holds speech (rms of 0.01 or more).
    bool hasSpeech(qint64 a, qint64 b) const;
    // Samples [a, b), both clamped into the record, wrapped as WAV.
    QByteArray slice(qint64 a, qint64 b) const;

    static constexpr qint64 kPauseLength = 4800;
    static constexpr float kSpeechRMS = 0.01f;

private:
    mutable QMutex m_lock;
    QByteArray m_pcm; // little-endian, as captured
    QList<Energy> m_energy;
};
