// The Rez engine's stream: starting and stopping it, audio capture and
// conversion, the energy record and the cutting step.
#include "Services/Rez/RezSTTService.h"

#include "Core/Logging.h"
#include "Services/Rez/AudioConverter.h"
#include "Services/Rez/AudioDeviceService.h"
#include "Services/Net/Endpoints.h"
#include "Services/Net/SecureURLSession.h"
#include "Core/ExceptionCatcher.h"
#include "Services/Rez/MicrophoneCapture.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QVarLengthArray>

namespace {

// The cutting rule, in samples (16,000 per second).
constexpr qint64 kMinPending = 128000;     // 8 s: nothing is cut before
constexpr qint64 kPauseSearchFrom = 80000; // 5 s: a pause must end after this
// The limits count from the last cut, not from the start of the recording. With a cut at 160000,
// nothing happens before sample 288000, the looser threshold joins in at 400000 and the forced cut
// at 608000.
constexpr qint64 kLoosePending = 240000;   // 15 s: a less quiet pause counts
constexpr qint64 kHardPending = 448000;    // 28 s: cut without a pause
constexpr qint64 kHardCutBack = 4000;      // 0.25 s before the newest sample
constexpr qint64 kMinSegment = 48000;      // 3 s
constexpr float kQuiet = 0.008f;
constexpr float kLooseQuiet = 0.02f;
// At 16,000 samples per second one tick spans 4,800 samples, so a limit is usually noticed up to
// that much late.
constexpr int kTickMs = 300;

} // namespace

RezSTTService::RezSTTService(AudioSystem *audio, QObject *parent)
    : QObject(parent)
    , m_audio(audio ? audio : AudioSystem::platform())
{
    m_segTimer.setInterval(kTickMs);
    connect(&m_segTimer, &QTimer::timeout, this, &RezSTTService::tick);
}

RezSTTService::~RezSTTService()
{
    m_segTimer.stop();
    // The buffer handler holds a bare this, and m_record and m_converter are declared after
    // m_capture, so they would be destroyed before it. Stopping here keeps the capture from
    // calling into members already gone.
    stopCapture();
}

void RezSTTService::startStreaming(const QString &groqKey, const QString &elevenLabsKey,
                                   const std::optional<QString> &language, const QString &audioDevice)
{
    // Whatever an earlier stream left is gone before anything can fail, so a
    // finish of this one never sees the audio or the texts of another.
    ++m_generation;
    clearStream();
    m_lostRecording.clear();
    m_captureFailure.reset();
    setLiveTranscript(QString());
    // Set before the checks below, so a start that fails on the key or the microphone still counts
    // as a stream until it is stopped or finished.
    m_streaming = true;
    if (groqKey.isEmpty()) {
        setError(QStringLiteral("Groq API key is empty"),
                 ServiceFailure::of(ServiceFailure::Kind::missingKey).sentence(QStringLiteral("Groq"), keyPlace()));
        return;
    }
    setError(std::nullopt);
    m_groqKey = groqKey;
    m_elevenKey = elevenLabsKey;
    m_language = language;
    prewarm();
    if (const std::optional<QString> failure = startCapture(audioDevice)) {
        m_segTimer.stop();
        // Stored before setError(), so an onError callback can already read captureFailure().
        m_captureFailure = failure;
        setError(*failure);
        return;
    }
    m_segTimer.start();
}

void RezSTTService::stopStreaming()
{
    ++m_generation;
    // A copy, because clearStream() empties the list. The tasks are cancelled last, when the
    // generation has moved on and the stream's state is already reset.
    const auto tasks = m_segments;
    clearStream();
    m_lostRecording.clear();
    m_captureFailure.reset();
    setLiveTranscript(QString());
    m_streaming = false;
    for (const auto &task : tasks)
        cancelSegment(task);
}

void RezSTTService::clearStream()
{
    m_lostSegments = 0;
    m_segTimer.stop();
    // A capture still running must not write into what comes next.
    stopCapture();
    // Emptied only after the capture has stopped, since handle() appends to it from the capture
    // thread.
    m_record.clear();
    m_segStart = 0;
    m_segments.clear();
    m_texts.clear();
}

std::optional<QString> RezSTTService::startCapture(const QString &audioDevice)
{
    if (!AudioDeviceService::hasAnyInputDevice(m_audio))
        return AudioDeviceService::noMicrophoneText();

    m_capture = m_audio->makeCapture();
    // An unavailable device is not an error: the capture keeps its default input and only a log
    // line tells of it.
    if (audioDevice != QLatin1String("default")
        && !AudioDeviceService::setInputDevice(*m_capture, audioDevice, m_audio)) {
        qCInfo(lcAudio).noquote()
            << QStringLiteral("[RezSTT] Device '%1' unavailable, falling back to default").arg(audioDevice);
    }

    const AudioFormat format = m_capture->inputFormat();
    if (format.sampleRate <= 0) {
        m_capture.reset();
        return AudioDeviceService::noMicrophoneText();
    }
    // Built after the device is chosen, because the input format depends on it, and before
    // start(), because the first buffer may arrive at once.
    m_converter = std::make_unique<AudioConverter>(format);

    // Numbers this capture, so that a failure report still queued when a later capture starts can
    // be told apart from one of its own.
    const int serial = ++m_captureSerial;
    QPointer<RezSTTService> self(this);
    const auto caught = ExceptionCatcher::catchException([&] {
        // The engine stops the capture before it goes, so the handler may use it.
        m_capture->setBufferHandler([this](const AudioBuffer &buffer) { handle(buffer); });
        // Posted to the application object and run later on the main thread, so the capture is
        // never torn down from inside its own callback. The QPointer covers an engine destroyed in
        // the meantime.
        m_capture->setFailureHandler([self, serial](const QString &reason) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, serial, reason] {
                    if (self)
                        self->captureFailed(serial, reason);
                },
                Qt::QueuedConnection);
        });
    });
    if (caught) {
        m_capture.reset();
        const QString reason = caught->reason.isEmpty() ? caught->name : caught->reason;
        return QStringLiteral("Audio input failed: %1. Check microphone settings.").arg(reason);
    }

    QString failure;
    if (!m_capture->start(&failure)) {
        m_capture.reset();
        return QStringLiteral("Failed to start audio: %1").arg(failure);
    }
    return std::nullopt;
}

void RezSTTService::stopCapture()
{
    if (!m_capture)
        return;
    m_capture->stop();
    m_capture.reset();
}

// An input that stops delivering mid-recording (unplugged, removed from the
// sound server). What was recorded stays, and the finish still sends it.
void RezSTTService::captureFailed(int serial, const QString &reason)
{
    // Drops a report from an earlier capture, and one that arrives after the capture was already
    // stopped.
    if (serial != m_captureSerial || !m_capture)
        return;
    qCInfo(lcAudio).noquote() << QStringLiteral("[RezSTT] Audio input lost: %1").arg(reason);
    // The cutting timer is left running, so audio already recorded can still be cut and uploaded.
    stopCapture();
    m_captureFailure = reason;
    setError(reason + QStringLiteral(" The words recorded before that are kept."));
}

void RezSTTService::prewarm()
{
    QNetworkRequest request =
        SecureURLSession::request(Endpoints::url(Endpoints::Service::groq, QStringLiteral("/openai/v1/models")));
    request.setTransferTimeout(int(transferTimeout().count()));
    request.setRawHeader("Authorization", "Bearer " + m_groqKey.toUtf8());
    // The reply's content and errors are ignored. The request serves to have a connection to the
    // host open before the first segment is uploaded.
    QNetworkReply *reply = session()->get(request);
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

void RezSTTService::handle(const AudioBuffer &buffer)
{
    AudioConverter *converter = m_converter.get();
    if (!converter)
        return;
    const qsizetype capacity = AudioConverter::outputCapacity(buffer);
    if (capacity <= 0)
        return;
    QVarLengthArray<std::int16_t, 4096> out(capacity);
    const qsizetype count = converter->convert(buffer, out.data(), capacity);
    if (count <= 0)
        return;

    // Energy is summed on samples scaled to -1 to 1: a sample of 16384 becomes 0.5 and adds 0.25.
    float sumOfSquares = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const float v = float(out[i]) / 32768.0f;
        sumOfSquares += v * v;
    }
    m_record.append(out.data(), count, sumOfSquares);

    if (onAudioLevels)
        onAudioLevels(MicrophoneCapture::computeLevels(buffer, kLevelBars));
}

void RezSTTService::tick()
{
    // Read once, so every decision in this tick uses the same length even while the capture thread
    // keeps appending.
    const qint64 n = m_record.sampleCount();
    const qint64 pending = n - m_segStart;
    if (pending < kMinPending)
        return;
    std::optional<qint64> cut = m_record.pauseCut(m_segStart + kPauseSearchFrom, kQuiet);
    if (!cut && pending >= kLoosePending)
        cut = m_record.pauseCut(m_segStart + kPauseSearchFrom, kLooseQuiet);
    // With 448000 samples pending the cut falls at 444000, and the last 4000 open the next
    // segment.
    if (!cut && pending >= kHardPending)
        cut = n - kHardCutBack;
    if (!cut || *cut - m_segStart < kMinSegment)
        return;
    if (m_record.hasSpeech(m_segStart, *cut))
        addSegment(m_record.slice(m_segStart, *cut));
    // Moves on even when the piece held no speech, so silence is skipped without an upload or a
    // result slot.
    m_segStart = *cut;
}

void RezSTTService::setError(const std::optional<QString> &value, const std::optional<QString> &reason)
{
    const bool changed = value != m_error;
    m_error = value;
    // Clearing the error clears the reason too, whatever was passed for it.
    m_failureReason = value ? (reason ? reason : value) : std::nullopt;
    if (changed)
        Q_EMIT errorChanged();
    if (onError)
        onError(value);
}

void RezSTTService::setLiveTranscript(const QString &value)
{
    if (value == m_liveTranscript)
        return;
    m_liveTranscript = value;
    Q_EMIT liveTranscriptChanged();
}

namespace {
// Shared by all engines in the process, not kept per instance.
std::chrono::milliseconds g_transferTimeout{RezSTTService::kTransferTimeoutMs};
}

std::chrono::milliseconds RezSTTService::transferTimeout() { return g_transferTimeout; }
void RezSTTService::setTransferTimeout(std::chrono::milliseconds timeout) { g_transferTimeout = timeout; }

QNetworkAccessManager *RezSTTService::session()
{
    // The key travels in a header: the shared secure client never lets a
    // redirect carry it to another origin.
    return SecureURLSession::shared();
}
