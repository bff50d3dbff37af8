// The machine's audio inputs, from the sound server itself through its own
// client library: PulseAudio, or PipeWire through its PulseAudio service.
// Device ids are the server's source names.
//
// Linux desktops restart their sound server on their own (after an update,
// a crash, a new Bluetooth headset), and Orvel may start before it. Qt
// Multimedia's PulseAudio layer connects once per process and does not come
// back when the server does, so the list, the microphone check and the
// recording would stay on a dead connection until Orvel restarts. Here each
// question reconnects when the server went away, and each recording makes
// its own connection.
#include "Platform/AudioCapture.h"

#include "Core/Logging.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutex>

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <functional>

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

constexpr char kClientName[] = "Orvel";
constexpr qsizetype kFramesPerBuffer = 1024;
// A live input delivers every few tens of milliseconds; this long without a
// byte means it is gone.
constexpr int kSilentInputMs = 2000;
// Its first audio may take longer: the sound server can hold the first
// fragment back for its whole latency (two seconds for an idle sink's
// monitor).
constexpr int kFirstAudioMs = 5000;
constexpr int kWatchdogMs = 500;
// A local server answers within milliseconds; one that does not answer in
// this time counts as not running, and is not asked again for a while: the
// questions run on the main thread, which a hung server must not hold up
// at every poll.
constexpr int kQuestionMs = 750;
constexpr int kHungServerPauseMs = 10000;
constexpr int kRecordingSetupMs = 3000;

const QString kServerGone = QStringLiteral("The sound server stopped the recording.");
const QString kNoServer = QStringLiteral("The sound server (PipeWire or PulseAudio) is not running.");

// Asks the server about its inputs over one connection, made again whenever
// the server went away in between. Any thread; one question at a time.
class ServerQuestions
{
public:
    ~ServerQuestions()
    {
        drop();
        if (m_loop)
            pa_mainloop_free(m_loop);
    }

    // Every input but the copies of outputs, in the server's order; nothing
    // when the server does not answer.
    std::optional<QList<AudioInputDevice>> inputs()
    {
        QMutexLocker lock(&m_mutex);
        std::optional<QList<AudioInputDevice>> answer;
        if (m_hungAt.isValid() && m_hungAt.elapsed() < kHungServerPauseMs)
            return answer;
        m_hungAt.invalidate();
        // A connection the server dropped may not show it before it is
        // used: one more try, on a new connection.
        for (int attempt = 0; attempt < 2 && !answer && !m_hungAt.isValid(); ++attempt) {
            if (!connect())
                break;
            answer = ask();
            if (!answer)
                drop();
        }
        if (answer.has_value() != m_wasReachable) {
            m_wasReachable = answer.has_value();
            qCInfo(lcAudio).noquote() << (m_wasReachable ? QStringLiteral("[Audio] Connected to the sound server")
                                                         : QStringLiteral("[Audio] The sound server is not reachable"));
        }
        return answer;
    }

private:
    std::optional<QList<AudioInputDevice>> ask()
    {
        const QDeadlineTimer deadline(kQuestionMs);
        struct Listing {
            QByteArray defaultSource;
            QList<AudioInputDevice> inputs;
            bool failed = false;
        } listing;
        pa_operation *server = pa_context_get_server_info(
            m_context,
            [](pa_context *, const pa_server_info *info, void *data) {
                if (info && info->default_source_name)
                    static_cast<Listing *>(data)->defaultSource = info->default_source_name;
            },
            &listing);
        if (!finish(server, deadline))
            return std::nullopt;
        pa_operation *sources = pa_context_get_source_info_list(
            m_context,
            [](pa_context *, const pa_source_info *info, int last, void *data) {
                auto *found = static_cast<Listing *>(data);
                if (last < 0)
                    found->failed = true;
                if (last != 0 || !info || info->monitor_of_sink != PA_INVALID_INDEX)
                    return;
                const QString name = QString::fromUtf8(info->name);
                found->inputs.append({name, info->description ? QString::fromUtf8(info->description) : name,
                                      found->defaultSource == info->name});
            },
            &listing);
        if (!finish(sources, deadline) || listing.failed)
            return std::nullopt;
        return listing.inputs;
    }

    // Runs the loop until `done` or the deadline; false when the loop broke
    // or time ran out.
    bool runUntil(const std::function<bool()> &done, const QDeadlineTimer &deadline)
    {
        while (!done()) {
            if (deadline.hasExpired()) {
                qCInfo(lcAudio).noquote() << QStringLiteral("[Audio] The sound server does not answer");
                m_hungAt.start();
                return false;
            }
            const qint64 waitUs = std::clamp<qint64>(deadline.remainingTime(), 1, 100) * 1000;
            if (pa_mainloop_prepare(m_loop, int(waitUs)) < 0 || pa_mainloop_poll(m_loop) < 0
                || pa_mainloop_dispatch(m_loop) < 0)
                return false;
        }
        return true;
    }

    bool finish(pa_operation *operation, const QDeadlineTimer &deadline)
    {
        if (!operation)
            return false;
        const bool done =
            runUntil([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; }, deadline);
        if (!done)
            pa_operation_cancel(operation);
        pa_operation_unref(operation);
        return done && pa_context_get_state(m_context) == PA_CONTEXT_READY;
    }

    bool connect()
    {
        if (!m_loop)
            m_loop = pa_mainloop_new();
        if (!m_loop)
            return false;
        if (m_context) {
            // What came in since the last question: a server that went away
            // has closed the connection, which fails the context here.
            pa_mainloop_iterate(m_loop, 0, nullptr);
            if (pa_context_get_state(m_context) == PA_CONTEXT_READY)
                return true;
            drop();
        }
        m_context = pa_context_new(pa_mainloop_get_api(m_loop), kClientName);
        if (!m_context)
            return false;
        // No autospawn: the desktop starts its sound server, Orvel never does.
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            drop();
            return false;
        }
        const bool settled = runUntil(
            [this] {
                const pa_context_state_t state = pa_context_get_state(m_context);
                return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
            },
            QDeadlineTimer(kQuestionMs));
        if (!settled || pa_context_get_state(m_context) != PA_CONTEXT_READY) {
            drop();
            return false;
        }
        return true;
    }

    void drop()
    {
        if (!m_context)
            return;
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }

    QMutex m_mutex;
    QElapsedTimer m_hungAt; // when the server last failed to answer in time
    pa_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    bool m_wasReachable = true;
};

// The input the recording uses: the chosen one while the server lists it,
// else the server's default input (its first one when it names none).
QString inputToRecord(const QList<AudioInputDevice> &inputs, const QString &chosen)
{
    if (inputs.isEmpty())
        return {};
    if (!chosen.isEmpty()) {
        const bool listed =
            std::any_of(inputs.begin(), inputs.end(), [&](const AudioInputDevice &d) { return d.id == chosen; });
        return listed ? chosen : QString();
    }
    const auto standard = std::find_if(inputs.begin(), inputs.end(), [](const AudioInputDevice &d) { return d.isDefault; });
    return standard != inputs.end() ? standard->id : inputs.constFirst().id;
}

// One recording on a connection of its own, served by the client library's
// own thread: the buffers, the failures and the watchdog run there.
class PulseCapture : public AudioCapture
{
public:
    explicit PulseCapture(ServerQuestions &server)
        : m_server(server)
    {
    }

    ~PulseCapture() override { stop(); }

    bool selectDevice(const QString &id) override
    {
        const std::optional<QList<AudioInputDevice>> inputs = m_server.inputs();
        if (!inputs || inputToRecord(*inputs, id).isEmpty())
            return false;
        m_chosen = id;
        return true;
    }

    AudioFormat inputFormat() override
    {
        // The server converts any input to what the speech engine keeps.
        const std::optional<QList<AudioInputDevice>> inputs = m_server.inputs();
        m_source = inputs ? inputToRecord(*inputs, m_chosen) : QString();
        m_format = m_source.isEmpty() ? AudioFormat() : AudioFormat::speech();
        return m_format;
    }

    void setBufferHandler(BufferHandler handler) override { m_bufferHandler = std::move(handler); }
    void setFailureHandler(FailureHandler handler) override { m_failureHandler = std::move(handler); }

    bool start(QString *error) override
    {
        if (!m_format.isValid())
            inputFormat();
        if (!m_format.isValid()) {
            if (error)
                *error = QStringLiteral("No microphone was found.");
            return false;
        }
        m_loop = pa_threaded_mainloop_new();
        if (m_loop)
            pa_threaded_mainloop_set_name(m_loop, "AudioCapture");
        if (!m_loop || pa_threaded_mainloop_start(m_loop) < 0) {
            if (m_loop)
                pa_threaded_mainloop_free(m_loop);
            m_loop = nullptr;
            if (error)
                *error = QStringLiteral("The microphone did not start.");
            return false;
        }
        pa_threaded_mainloop_lock(m_loop);
        const QString failure = openLocked();
        pa_threaded_mainloop_unlock(m_loop);
        if (!failure.isEmpty()) {
            qCInfo(lcAudio).noquote() << QStringLiteral("[Audio] Recording from '%1' did not start: %2").arg(m_source, failure);
            stop();
            if (error)
                *error = failure;
            return false;
        }
        return true;
    }

    void stop() override
    {
        if (!m_loop)
            return;
        pa_threaded_mainloop_lock(m_loop);
        m_recording = false;
        if (m_watchdog) {
            pa_threaded_mainloop_get_api(m_loop)->time_free(m_watchdog);
            m_watchdog = nullptr;
        }
        if (m_stream) {
            pa_stream_set_state_callback(m_stream, nullptr, nullptr);
            pa_stream_set_read_callback(m_stream, nullptr, nullptr);
            pa_stream_disconnect(m_stream);
            pa_stream_unref(m_stream);
            m_stream = nullptr;
        }
        if (m_context) {
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
            m_context = nullptr;
        }
        pa_threaded_mainloop_unlock(m_loop);
        // Joins the library's thread: no handler runs after this.
        pa_threaded_mainloop_stop(m_loop);
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
        m_pending.clear();
    }

private:
    // With the loop's lock held; an empty answer means recording.
    QString openLocked()
    {
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), kClientName);
        if (!m_context)
            return kNoServer;
        pa_context_set_state_callback(m_context, &PulseCapture::contextChanged, this);
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return kNoServer;
        const bool connected = waitLocked([this] {
            const pa_context_state_t state = pa_context_get_state(m_context);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        });
        if (!connected || pa_context_get_state(m_context) != PA_CONTEXT_READY)
            return kNoServer;

        const pa_sample_spec samples{PA_SAMPLE_S16LE, uint32_t(m_format.sampleRate), uint8_t(m_format.channelCount)};
        m_stream = pa_stream_new(m_context, "Recording", &samples, nullptr);
        if (!m_stream)
            return QStringLiteral("The microphone could not be opened.");
        pa_stream_set_state_callback(m_stream, &PulseCapture::streamChanged, this);
        pa_stream_set_read_callback(m_stream, &PulseCapture::readable, this);
        // An eighth of a second per fragment: the server wakes the capture a
        // few dozen times a second, at a fraction of the CPU of smaller ones.
        pa_buffer_attr attributes;
        attributes.maxlength = uint32_t(-1);
        attributes.tlength = uint32_t(-1);
        attributes.prebuf = uint32_t(-1);
        attributes.minreq = uint32_t(-1);
        attributes.fragsize = uint32_t(m_format.sampleRate * m_format.bytesPerFrame() / 8);
        // Bound to this input: when it goes, the recording ends here rather
        // than carrying on from another input unnoticed.
        const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
        if (pa_stream_connect_record(m_stream, m_source.toUtf8().constData(), &attributes, flags) < 0)
            return QStringLiteral("The microphone could not be opened.");
        const bool ready = waitLocked([this] {
            const pa_stream_state_t state = pa_stream_get_state(m_stream);
            return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
        });
        if (!ready || pa_stream_get_state(m_stream) != PA_STREAM_READY) {
            return pa_context_get_state(m_context) == PA_CONTEXT_READY
                ? QStringLiteral("The microphone could not be opened.")
                : kServerGone;
        }

        m_lastData.start();
        m_hasData = false;
        m_failed = false;
        m_recording = true;
        m_watchdog = pa_context_rttime_new(m_context, pa_rtclock_now() + kWatchdogMs * PA_USEC_PER_MSEC,
                                           &PulseCapture::watch, this);
        return {};
    }

    // Waits, lock held, for the library's thread to make `done` true; false
    // when it does not within the set-up time.
    bool waitLocked(const std::function<bool()> &done)
    {
        m_timedOut = false;
        pa_time_event *timer = pa_context_rttime_new(
            m_context, pa_rtclock_now() + kRecordingSetupMs * PA_USEC_PER_MSEC,
            [](pa_mainloop_api *, pa_time_event *, const struct timeval *, void *data) {
                auto *self = static_cast<PulseCapture *>(data);
                self->m_timedOut = true;
                pa_threaded_mainloop_signal(self->m_loop, 0);
            },
            this);
        while (!done() && !m_timedOut)
            pa_threaded_mainloop_wait(m_loop);
        if (timer)
            pa_threaded_mainloop_get_api(m_loop)->time_free(timer);
        return done();
    }

    static void contextChanged(pa_context *context, void *data)
    {
        auto *self = static_cast<PulseCapture *>(data);
        pa_threaded_mainloop_signal(self->m_loop, 0);
        if (self->m_recording && !PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
            self->fail(kServerGone);
    }

    static void streamChanged(pa_stream *stream, void *data)
    {
        auto *self = static_cast<PulseCapture *>(data);
        pa_threaded_mainloop_signal(self->m_loop, 0);
        if (!self->m_recording || PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
            return;
        // The server ends a recording bound to an input that goes away; a
        // server that went away takes every recording with it.
        self->fail(pa_context_get_state(self->m_context) == PA_CONTEXT_READY
                       ? QStringLiteral("The microphone was disconnected.")
                       : kServerGone);
    }

    static void readable(pa_stream *stream, size_t, void *data)
    {
        auto *self = static_cast<PulseCapture *>(data);
        while (pa_stream_readable_size(stream) > 0) {
            const void *bytes = nullptr;
            size_t length = 0;
            if (pa_stream_peek(stream, &bytes, &length) < 0 || length == 0)
                return;
            // A hole (no bytes for `length`) is dropped: nothing was heard.
            if (bytes)
                self->deliver(static_cast<const char *>(bytes), qsizetype(length));
            pa_stream_drop(stream);
        }
    }

    void deliver(const char *data, qsizetype length)
    {
        m_lastData.restart();
        m_hasData = true;
        m_pending.append(data, length);
        const qsizetype bufferBytes = kFramesPerBuffer * m_format.bytesPerFrame();
        qsizetype offset = 0;
        while (m_pending.size() - offset >= bufferBytes) {
            if (m_bufferHandler)
                m_bufferHandler(AudioBuffer{m_pending.constData() + offset, kFramesPerBuffer, m_format});
            offset += bufferBytes;
        }
        m_pending.remove(0, offset);
    }

    static void watch(pa_mainloop_api *, pa_time_event *event, const struct timeval *, void *data)
    {
        auto *self = static_cast<PulseCapture *>(data);
        if (!self->m_recording || self->m_failed)
            return;
        if (self->m_lastData.elapsed() > (self->m_hasData ? kSilentInputMs : kFirstAudioMs)) {
            self->fail(QStringLiteral("The microphone stopped sending audio."));
            return;
        }
        pa_context_rttime_restart(self->m_context, event, pa_rtclock_now() + kWatchdogMs * PA_USEC_PER_MSEC);
    }

    void fail(const QString &reason)
    {
        if (m_failed)
            return;
        m_failed = true;
        qCInfo(lcAudio).noquote() << QStringLiteral("[Audio] Recording from '%1' ended: %2").arg(m_source, reason);
        if (m_failureHandler)
            m_failureHandler(reason);
    }

    ServerQuestions &m_server;
    QString m_chosen; // empty: the server's default input
    QString m_source; // what start() records from
    AudioFormat m_format;
    BufferHandler m_bufferHandler;
    FailureHandler m_failureHandler;

    // Used by the library's thread, under its lock, while recording.
    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    pa_time_event *m_watchdog = nullptr;
    QByteArray m_pending;
    QElapsedTimer m_lastData;
    bool m_hasData = false;
    bool m_recording = false;
    bool m_failed = false;
    bool m_timedOut = false;
};

class PulseAudioSystem : public AudioSystem
{
public:
    QList<AudioInputDevice> inputDevices() override { return m_server.inputs().value_or(QList<AudioInputDevice>()); }

    std::unique_ptr<AudioCapture> makeCapture() override { return std::make_unique<PulseCapture>(m_server); }

private:
    ServerQuestions m_server;
};

} // namespace

AudioSystem *AudioSystem::platform()
{
    static PulseAudioSystem system;
    return &system;
}
