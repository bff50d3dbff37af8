#include "Platform/AudioSinkSpeechOutput.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>

namespace {

class AudioSinkPlayback : public SpeechPlayback
{
public:
    AudioSinkPlayback(const QAudioDevice &device, const QAudioFormat &format, const QByteArray &pcm)
        : m_sink(new QAudioSink(device, format, this))
    {
        m_buffer.setData(pcm);
        m_buffer.open(QIODevice::ReadOnly);
        connect(m_sink, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
            if (m_stopped)
                return;
            if (state == QAudio::IdleState && m_buffer.atEnd()) {
                m_stopped = true;
                m_sink->stop();
                Q_EMIT finished(true);
            } else if (state == QAudio::StoppedState && m_sink->error() != QAudio::NoError) {
                m_stopped = true;
                Q_EMIT finished(false);
            }
        });
    }

    ~AudioSinkPlayback() override
    {
        // The sink reads the buffer: let it go first.
        m_stopped = true;
        delete m_sink;
    }

    bool start(QString *error)
    {
        m_sink->start(&m_buffer);
        if (m_sink->error() == QAudio::OpenError || m_sink->state() == QAudio::StoppedState) {
            m_stopped = true;
            *error = QStringLiteral("The audio output could not be opened.");
            return false;
        }
        return true;
    }

    void stop() override
    {
        m_stopped = true;
        m_sink->stop();
    }

private:
    QBuffer m_buffer;
    QAudioSink *m_sink;
    bool m_stopped = false;
};

} // namespace

SpeechPlayback *AudioSinkSpeechOutput::play(const QAudioFormat &format, const QByteArray &pcm, QString *error)
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        *error = QStringLiteral("No audio output device is available.");
        return nullptr;
    }
    auto *playback = new AudioSinkPlayback(device, format, pcm);
    if (!playback->start(error)) {
        delete playback;
        return nullptr;
    }
    return playback;
}
