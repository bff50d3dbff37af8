// The machine's audio inputs through Qt Multimedia (PulseAudio or PipeWire).
// Device ids are the sound server's source names.
#include "Platform/AudioCapture.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QElapsedTimer>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>

// Records from one audio input on a dedicated capture thread and hands the sound on in buffers of
// fixed size. start() launches the thread and opens a QAudioSource there; the source pushes bytes
// into CaptureSink, which cuts them up and calls the buffer handler on that same thread. A state
// listener and a timer watch for trouble and report it through the failure handler, also on that
// thread. Callers select a device, ask for its format and set both handlers before start(), and
// end with stop().
int AudioFormat::bytesPerSample() const
{
    switch (sampleFormat) {
    case SampleFormat::uint8: return 1;
    case SampleFormat::int16: return 2;
    case SampleFormat::int32: return 4;
    case SampleFormat::float32: return 4;
    case SampleFormat::unknown: return 0;
    }
    return 0;
}

namespace {

constexpr qsizetype kFramesPerBuffer = 1024;
// A live input delivers every few tens of milliseconds; this long without a
// byte means it is gone.
constexpr int kSilentInputMs = 2000;
// Its first audio may take longer: the sound server can hold the first
// fragment back for its whole latency (two seconds for an idle sink's
// monitor).
constexpr int kFirstAudioMs = 5000;

// A sample type without a counterpart becomes unknown, which bytesPerSample() counts as zero
// bytes.
AudioFormat fromQt(const QAudioFormat &format)
{
    AudioFormat result;
    result.sampleRate = format.sampleRate();
    result.channelCount = format.channelCount();
    switch (format.sampleFormat()) {
    case QAudioFormat::UInt8: result.sampleFormat = AudioFormat::SampleFormat::uint8; break;
    case QAudioFormat::Int16: result.sampleFormat = AudioFormat::SampleFormat::int16; break;
    case QAudioFormat::Int32: result.sampleFormat = AudioFormat::SampleFormat::int32; break;
    case QAudioFormat::Float: result.sampleFormat = AudioFormat::SampleFormat::float32; break;
    default: result.sampleFormat = AudioFormat::SampleFormat::unknown; break;
    }
    return result;
}

QAudioFormat toQt(const AudioFormat &format)
{
    QAudioFormat result;
    result.setSampleRate(format.sampleRate);
    result.setChannelCount(format.channelCount);
    switch (format.sampleFormat) {
    case AudioFormat::SampleFormat::uint8: result.setSampleFormat(QAudioFormat::UInt8); break;
    case AudioFormat::SampleFormat::int16: result.setSampleFormat(QAudioFormat::Int16); break;
    case AudioFormat::SampleFormat::int32: result.setSampleFormat(QAudioFormat::Int32); break;
    case AudioFormat::SampleFormat::float32: result.setSampleFormat(QAudioFormat::Float); break;
    case AudioFormat::SampleFormat::unknown: break;
    }
    return result;
}

// The default text also covers a source that is stopped without reporting any error, which
// openOnThread() treats as a failed start.
QString describe(QAudio::Error error)
{
    switch (error) {
    case QAudio::OpenError: return QStringLiteral("The microphone could not be opened.");
    case QAudio::IOError: return QStringLiteral("The microphone could not be read.");
    case QAudio::FatalError: return QStringLiteral("The sound server stopped the recording.");
    default: return QStringLiteral("The microphone did not start.");
    }
}

// What the audio source pushes arrives here, on the capture thread, and goes
// on to the handler in buffers of kFramesPerBuffer frames.
class CaptureSink : public QIODevice
{
public:
    CaptureSink(const AudioFormat &format, AudioCapture::BufferHandler handler)
        : m_format(format)
        , m_handler(std::move(handler))
    {
        // Gives msSinceData() a valid starting point even before inputStarted() sets the real one.
        m_lastData.start();
    }

    // Since the last audio, or since the input was started before any.
    qint64 msSinceData() const { return m_lastData.elapsed(); }
    bool hasData() const { return m_hasData; }
    void inputStarted() { m_lastData.restart(); }

protected:
    // The sink is opened for writing only, so a read has nothing to give and answers with
    // QIODevice's error value.
    qint64 readData(char *, qint64) override { return -1; }

    qint64 writeData(const char *data, qint64 length) override
    {
        // An empty write must not count as audio, or it would keep postponing the silence check.
        if (length > 0) {
            m_lastData.restart();
            m_hasData = true;
        }
        m_pending.append(data, length);
        // With 2-byte frames a buffer is 2048 bytes: if 5000 bytes are pending, two buffers go out
        // and 904 bytes wait for the next write.
        const qsizetype bufferBytes = kFramesPerBuffer * m_format.bytesPerFrame();
        qsizetype offset = 0;
        while (m_pending.size() - offset >= bufferBytes) {
            // The pointer leads into m_pending, whose bytes are removed below, so it holds only
            // during the call: a handler must copy what it wants to keep.
            if (m_handler)
                m_handler(AudioBuffer{m_pending.constData() + offset, kFramesPerBuffer, m_format});
            offset += bufferBytes;
        }
        // One removal after the loop moves the remainder to the front once, rather than once per
        // buffer.
        m_pending.remove(0, offset);
        // All bytes are taken, partial buffers included, so the source has nothing to offer again.
        return length;
    }

private:
    AudioFormat m_format;
    AudioCapture::BufferHandler m_handler;
    // Between writes this holds less than one buffer; that tail is discarded with the sink when
    // recording stops.
    QByteArray m_pending;
    QElapsedTimer m_lastData;
    bool m_hasData = false;
};

class QtAudioCapture : public AudioCapture
{
public:
    QtAudioCapture()
    {
        m_thread.setObjectName(QStringLiteral("AudioCapture"));
        // Calls invoked on m_context are thereby run by the capture thread's event loop, although
        // this object itself belongs to its creator's thread.
        m_context.moveToThread(&m_thread);
    }

    ~QtAudioCapture() override { stop(); }

    // An unknown id leaves the earlier selection in place. The format is not renegotiated here:
    // call inputFormat() afterwards, since start() does so only when it holds no valid format.
    bool selectDevice(const QString &id) override
    {
        for (const QAudioDevice &device : QMediaDevices::audioInputs()) {
            if (QString::fromUtf8(device.id()) == id) {
                m_device = device;
                return true;
            }
        }
        return false;
    }

    AudioFormat inputFormat() override
    {
        // The default input is looked up once and then kept, so a later change of the system
        // default does not move this capture.
        if (m_device.isNull())
            m_device = QMediaDevices::defaultAudioInput();
        m_format = {};
        if (m_device.isNull())
            return m_format;
        // The speech format comes first, then the device's own preference, then the fixed list
        // below.
        if (m_device.isFormatSupported(toQt(AudioFormat::speech()))) {
            m_format = AudioFormat::speech();
            return m_format;
        }
        const AudioFormat preferred = fromQt(m_device.preferredFormat());
        if (preferred.isValid() && m_device.isFormatSupported(toQt(preferred))) {
            m_format = preferred;
            return m_format;
        }
        using SF = AudioFormat::SampleFormat;
        // The sample type varies fastest and the rate slowest: 48000 Hz mono is tried in all four
        // types, then 48000 Hz stereo, and only then 44100 Hz.
        for (int rate : {48000, 44100, 32000, 16000}) {
            for (int channels : {1, 2}) {
                for (SF sample : {SF::int16, SF::float32, SF::int32, SF::uint8}) {
                    const AudioFormat candidate{rate, channels, sample};
                    if (m_device.isFormatSupported(toQt(candidate))) {
                        m_format = candidate;
                        return m_format;
                    }
                }
            }
        }
        // Nothing matched: the format is still the empty one set above, which start() rejects.
        return m_format;
    }

    // The sink copies this handler when recording opens, so a change made later takes effect only
    // at the next start().
    void setBufferHandler(BufferHandler handler) override { m_bufferHandler = std::move(handler); }
    void setFailureHandler(FailureHandler handler) override { m_failureHandler = std::move(handler); }

    bool start(QString *error) override
    {
        if (!m_format.isValid())
            inputFormat();
        if (!m_format.isValid()) {
            if (error)
                *error = QStringLiteral("The microphone offers no usable audio format.");
            return false;
        }
        m_thread.start();
        QString failure;
        // Blocking until the capture thread has finished makes it sound to write the result into a
        // local variable by reference.
        QMetaObject::invokeMethod(&m_context, [this, &failure] { failure = openOnThread(); },
                                  Qt::BlockingQueuedConnection);
        if (!failure.isEmpty()) {
            // The source is already closed by then; this ends the thread started above.
            stop();
            if (error)
                *error = failure;
            return false;
        }
        return true;
    }

    void stop() override
    {
        // Without a running event loop the blocking call below would never return. For the same
        // reason stop() must not be called on the capture thread, which includes both handlers: it
        // would wait for itself.
        if (!m_thread.isRunning())
            return;
        QMetaObject::invokeMethod(&m_context, [this] { closeOnThread(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

private:
    // Runs on the capture thread; an empty answer means recording.
    QString openOnThread()
    {
        m_sink = new CaptureSink(m_format, m_bufferHandler);
        m_sink->open(QIODevice::WriteOnly);
        m_source = new QAudioSource(m_device, toQt(m_format));
        // An eighth of a second: the sound server then wakes the capture a
        // few dozen times a second instead of seventy, at a fraction of the CPU.
        m_source->setBufferSize(m_format.sampleRate * m_format.bytesPerFrame() / 8);
        m_source->start(m_sink);
        // Checked before the state listener is connected, so a failed opening is reported through
        // start() alone and not through the failure handler as well.
        if (m_source->error() != QAudio::NoError || m_source->state() == QAudio::StoppedState) {
            const QString reason = describe(m_source->error());
            closeOnThread();
            return reason;
        }
        // Time spent opening the device does not count towards the wait for the first audio.
        m_sink->inputStarted();
        QObject::connect(m_source, &QAudioSource::stateChanged, m_source, [this](QAudio::State state) {
            if (state == QAudio::StoppedState && m_source->error() != QAudio::NoError)
                fail(describe(m_source->error()));
        });
        m_watchdog = new QTimer;
        // Silence is noticed at the first tick past the limit, so about 2 to 2.5 seconds after the
        // last audio.
        m_watchdog->setInterval(500);
        QObject::connect(m_watchdog, &QTimer::timeout, m_watchdog, [this] {
            // The sound server may move the recording to another input when
            // this one goes; it still ends here.
            const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
            const bool present = std::any_of(inputs.begin(), inputs.end(),
                                             [this](const QAudioDevice &d) { return d.id() == m_device.id(); });
            if (!present)
                fail(QStringLiteral("The microphone was disconnected."));
            else if (m_sink->msSinceData() > (m_sink->hasData() ? kSilentInputMs : kFirstAudioMs))
                fail(QStringLiteral("The microphone stopped sending audio."));
        });
        m_watchdog->start();
        // Lets a capture that failed earlier report again after a restart.
        m_failed = false;
        return {};
    }

    // Works from any half-open state and may run twice, as it does after a failed opening, because
    // each pointer is cleared once deleted.
    void closeOnThread()
    {
        delete m_watchdog;
        m_watchdog = nullptr;
        if (m_source) {
            // Disconnected first, so that stopping on purpose cannot reach fail(). The sink goes
            // after the source, which writes into it.
            m_source->disconnect();
            m_source->stop();
            delete m_source;
            m_source = nullptr;
        }
        delete m_sink;
        m_sink = nullptr;
    }

    // Reports at most one failure per recording, whichever check notices it first. It closes
    // nothing: source, sink and thread remain until stop().
    void fail(const QString &reason)
    {
        if (m_failed)
            return;
        m_failed = true;
        if (m_watchdog)
            m_watchdog->stop();
        if (m_failureHandler)
            m_failureHandler(reason);
    }

    QAudioDevice m_device;
    AudioFormat m_format;
    BufferHandler m_bufferHandler;
    FailureHandler m_failureHandler;
    QThread m_thread;
    QObject m_context; // lives on m_thread; what runs there is queued to it

    // Owned by the capture thread while it runs.
    QAudioSource *m_source = nullptr;
    CaptureSink *m_sink = nullptr;
    QTimer *m_watchdog = nullptr;
    bool m_failed = false;
};

class QtAudioSystem : public AudioSystem
{
public:
    QList<AudioInputDevice> inputDevices() override
    {
        // Fetched once so that every entry is compared with the same default.
        const QByteArray defaultId = QMediaDevices::defaultAudioInput().id();
        QList<AudioInputDevice> devices;
        for (const QAudioDevice &device : QMediaDevices::audioInputs())
            devices.append({QString::fromUtf8(device.id()), device.description(), device.id() == defaultId});
        return devices;
    }

    std::unique_ptr<AudioCapture> makeCapture() override { return std::make_unique<QtAudioCapture>(); }
};

} // namespace

AudioSystem *AudioSystem::platform()
{
    // Built on the first call and kept for the life of the process; callers do not own the
    // pointer.
    static QtAudioSystem system;
    return &system;
}
