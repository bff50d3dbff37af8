#pragma once

#include <QAudioFormat>
#include <QByteArray>

#include <cmath>

// What the rig's microphone (the monitor of its sink) records: 16 kHz mono
// 16-bit, and how loud it got.
namespace HeardAudio {

inline QAudioFormat format()
{
    QAudioFormat format;
    format.setSampleRate(16000);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

// Loudest sample of 16-bit PCM, 0..1.
inline double peak(const QByteArray &pcm)
{
    const auto *samples = reinterpret_cast<const qint16 *>(pcm.constData());
    int loudest = 0;
    for (qsizetype i = 0; i < pcm.size() / 2; ++i)
        loudest = qMax(loudest, std::abs(int(samples[i])));
    return loudest / 32768.0;
}

} // namespace HeardAudio
