#include "Platform/AudioSinkSpeechOutput.h"

#include "Core/Logging.h"
#include "Platform/SoundThread.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <QPointer>

#include <atomic>
#include <utility>

namespace {

const QString kNoOutput = QStringLiteral("No audio output device is available.");

// Set once the sound thread found no output: later phrases are refused at
// once instead of being handed to it.
std::atomic<bool> g_outputMissing = false;

// The sink and what it reads, on the sound thread: everything here runs there.
class SinkPlayer : public QObject
{
    Q_OBJECT

public:
    void start(const QAudioFormat &format, const QByteArray &pcm)
    {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) {
            g_outputMissing = true;
            Q_EMIT failed(kNoOutput);
            return;
        }
        m_buffer.setData(pcm);
        m_buffer.open(QIODevice::ReadOnly);
        m_sink = new QAudioSink(device, format, this);
        connect(m_sink, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
            if (m_done)
                return;
            if (state == QAudio::IdleState && m_buffer.atEnd()) {
                m_done = true;
                m_sink->stop();
                Q_EMIT finished(true);
            } else if (state == QAudio::StoppedState && m_sink->error() != QAudio::NoError) {
                m_done = true;
                Q_EMIT finished(false);
            }
        });
        m_sink->start(&m_buffer);
        if (m_sink->error() == QAudio::OpenError || m_sink->state() == QAudio::StoppedState) {
            m_done = true;
            Q_EMIT failed(QStringLiteral("The audio output could not be opened."));
        }
    }

    void stop()
    {
        m_done = true;
        if (m_sink)
            m_sink->stop();
    }

    ~SinkPlayer() override
    {
        // The sink reads the buffer: let it go first.
        m_done = true;
        delete m_sink;
    }

Q_SIGNALS:
    void failed(const QString &reason);
    void finished(bool successfully);

private:
    QBuffer m_buffer;
    QAudioSink *m_sink = nullptr;
    bool m_done = false;
};

// The caller's side of a phrase, on its thread; the sink plays on the sound
// thread. An output that cannot be opened ends the phrase unsuccessfully.
class ThreadedPlayback : public SpeechPlayback
{
public:
    ThreadedPlayback(const QAudioFormat &format, const QByteArray &pcm)
        : m_player(new SinkPlayer)
    {
        m_player->moveToThread(SoundThread::thread());
        connect(m_player, &SinkPlayer::finished, this, [this](bool successfully) { end(successfully); });
        connect(m_player, &SinkPlayer::failed, this, [this](const QString &reason) {
            qCInfo(lcAudio).noquote() << QStringLiteral("[Audio] Speech not played: %1").arg(reason);
            end(false);
        });
        QMetaObject::invokeMethod(
            m_player, [player = m_player, format, pcm] { player->start(format, pcm); }, Qt::QueuedConnection);
    }

    ~ThreadedPlayback() override
    {
        m_stopped = true;
        m_player->deleteLater();
    }

    void stop() override
    {
        m_stopped = true;
        QMetaObject::invokeMethod(m_player, [player = m_player] { player->stop(); }, Qt::QueuedConnection);
    }

private:
    void end(bool successfully)
    {
        if (std::exchange(m_stopped, true))
            return;
        Q_EMIT finished(successfully);
    }

    SinkPlayer *m_player;
    bool m_stopped = false;
};

} // namespace

SpeechPlayback *AudioSinkSpeechOutput::play(const QAudioFormat &format, const QByteArray &pcm, QString *error)
{
    if (g_outputMissing) {
        *error = kNoOutput;
        return nullptr;
    }
    return new ThreadedPlayback(format, pcm);
}

#include "AudioSinkSpeechOutput.moc"
