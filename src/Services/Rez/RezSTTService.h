#pragma once

#include "Platform/AudioCapture.h"
#include "Services/Net/ServiceFailure.h"
#include "Services/Rez/RezAudioRecord.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AudioConverter;
class QNetworkAccessManager;
class QNetworkReply;

// Lets the owner of an asynchronous request abort it: cancel() aborts the
// request in flight, and a request started afterwards fails at once.
class RezCancelToken
{
public:
    void cancel();
    bool isCancelled() const { return m_cancelled; }
    void track(QNetworkReply *reply);

private:
    QPointer<QNetworkReply> m_reply;
    bool m_cancelled = false;
};

// Rez, the speech-to-text engine behind every recording. While a stream runs
// it records the chosen input as 16 kHz mono 16-bit samples, and every 0.3 s
// cuts the audio since the last cut at a pause; each cut segment is uploaded
// at once to Groq's transcription endpoint (ElevenLabs as a fallback when its
// key is set), so that at release only the tail is left. Results are joined
// in segment order.
//
// Everything runs on the main thread except handle() and onAudioLevels,
// which run on the capture thread. Capture, cutting: RezSTTService.cpp;
// segments, requests, the final text: RezSTTSegments.cpp.
class RezSTTService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString liveTranscript READ liveTranscript NOTIFY liveTranscriptChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)

public:
    // audio: where the microphone comes from; the platform's when null.
    explicit RezSTTService(AudioSystem *audio = nullptr, QObject *parent = nullptr);
    ~RezSTTService() override;

    // The ordered text of the segments transcribed so far; at the end of a
    // stream, its final text.
    QString liveTranscript() const { return m_liveTranscript; }
    // The last error of the stream, a user-facing sentence.
    std::optional<QString> error() const { return m_error; }
    QString errorText() const { return m_error.value_or(QString()); }
    // The same failure in the user's words, with what to do about it
    // ("Invalid Groq API key — check Settings › Model"); set with the error.
    std::optional<QString> failureReason() const { return m_failureReason; }
    // Why the microphone did not record, or stopped recording, in this
    // stream: set with the error when the capture is what failed; cleared by
    // the next start or stop.
    std::optional<QString> captureFailure() const { return m_captureFailure; }
    // After a finish: the whole recording as WAV when any of its segments
    // could not be transcribed, so it can be kept and sent again; empty
    // otherwise. Cleared by the next start or stop.
    QByteArray lostRecording() const { return m_lostRecording; }

    // The transcription model sent with each Groq request.
    static QString defaultModel() { return QStringLiteral("whisper-large-v3-turbo"); }
    QString sttModel = defaultModel();

    // Main thread: the live text whenever it grows (the flag is always true).
    std::function<void(const QString &text, bool flag)> onTranscriptUpdate;
    // Main thread: once with the final text of a finished stream.
    std::function<void(const QString &text)> onFinalTranscript;
    // Capture thread: 10 levels (0 to 1) per captured buffer. Must not block.
    std::function<void(const QList<double> &levels)> onAudioLevels;
    // Main thread: every assignment of the error, also of an equal value or none.
    std::function<void(const std::optional<QString> &error)> onError;

    // Starts a stream. elevenLabsKey empty: no fallback service. language:
    // ISO 639-1 code, none for detection. audioDevice: a source name or
    // "default". Failures arrive as the error.
    void startStreaming(const QString &groqKey, const QString &elevenLabsKey,
                        const std::optional<QString> &language, const QString &audioDevice);
    // Aborts the stream; results still pending are dropped, and its audio,
    // segments and texts are cleared.
    void stopStreaming();
    // Ends capture, sends the tail, waits for every segment and calls the
    // completion (main thread, at most once) with the joined text. maxWait is
    // not consulted: each request is bounded by the HTTP time-outs. The
    // stream's audio, segments and texts are let go once the completion has
    // run. Without a stream started since the last stop or finish, the
    // completion gets the empty text at once.
    void finishStreaming(double maxWait, std::function<void(const QString &text)> completion);
    // A stream was started and has not been stopped or finished since.
    bool isStreaming() const { return m_streaming; }

    // --- the steps of a stream (tests drive them directly) ---------------------
    // One captured buffer: convert, record, meter. Capture thread.
    void handle(const AudioBuffer &buffer);
    // The cutting step; the stream's timer runs it every 0.3 s.
    void tick();
    // Reserves the next result slot and uploads the WAV segment for it.
    void addSegment(const QByteArray &wav);
    // Stores a segment's text and publishes the leading run of resolved slots.
    void resolved(int index, const QString &text, int gen);

    qint64 sampleCount() const { return m_record.sampleCount(); }
    qint64 segmentStart() const { return m_segStart; }
    int segmentCount() const { return int(m_texts.size()); }
    int generation() const { return m_generation; }
    bool isCapturing() const { return m_capture != nullptr; }
    const RezAudioRecord &record() const { return m_record; }

    // --- class operations ------------------------------------------------------
    // 16 kHz mono 16-bit samples behind a 44-byte RIFF/WAVE header.
    static QByteArray wav(QByteArrayView samples);

    struct Request {
        QNetworkRequest request;
        QByteArray body;
    };
    using Headers = QList<std::pair<QByteArray, QByteArray>>;
    using Fields = QList<std::pair<QString, QString>>;
    // A multipart/form-data POST of the text fields and the WAV as
    // "audio.wav"; the boundary is "rez-" and a new upper-case UUID unless given.
    static Request multipart(const QUrl &url, const Headers &headers, const Fields &fields,
                             const QByteArray &wav, const QString &boundary = {});

    struct Reply {
        bool ok = false;
        QJsonObject object; // when ok
        QString error;                 // when not ok: a description of the failure
        ServiceFailure failure;        // when not ok: its kind, for the user
    };
    // Performs the request through session(); the callback runs on the main
    // thread, later, with the reply's JSON object or the failure.
    static void send(const Request &request, const std::shared_ptr<RezCancelToken> &token,
                     std::function<void(const Reply &)> done);

    struct Transcription {
        bool ok = false;
        QString text;             // when ok: trimmed
        QString error;            // when not ok
        bool textMissing = false; // ok, but the reply held no "text" string
        QString reason;           // when not ok or textMissing: the failure in the user's words
    };
    // Groq, then ElevenLabs when Groq fails and the key is set.
    static void transcribe(const QByteArray &wav, const QString &groqKey, const QString &elevenKey,
                           const std::optional<QString> &language, const QString &model,
                           const std::shared_ptr<RezCancelToken> &token,
                           std::function<void(const Transcription &)> done);

    // Where the user enters the key of the service ("Groq", "ElevenLabs").
    static QString keyPlace(const QString &service = QStringLiteral("Groq"));

    // True for a known silence phrase, or an echo of the Hindi prompt.
    static bool isHallucination(const QString &text);
    // The prompt sent with Hindi requests.
    static QString hindiPrompt();
    // "HTTP <status>: <first 200 bytes of the body when they are UTF-8>".
    static QString httpErrorText(int status, const QByteArray &body);

    // The engine's HTTP client: the shared secure session. Each request has
    // a 25 s transfer time-out, and a reply larger than kMaxReplyBytes is
    // abandoned (a transcription is a few kilobytes).
    static QNetworkAccessManager *session();
    static constexpr int kTransferTimeoutMs = 25000;
    // The time-out of each request (tests shorten it).
    static std::chrono::milliseconds transferTimeout();
    static void setTransferTimeout(std::chrono::milliseconds timeout);
    static constexpr qint64 kMaxReplyBytes = 1024 * 1024;

    static constexpr int kSampleRate = 16000;
    static constexpr int kLevelBars = 10;

Q_SIGNALS:
    void liveTranscriptChanged();
    void errorChanged();

private:
    struct SegmentTask;
    static void cancelSegment(const std::shared_ptr<SegmentTask> &task);

    std::optional<QString> startCapture(const QString &audioDevice);
    void stopCapture();
    void captureFailed(int serial, const QString &reason);
    // Forgets the audio and the segments of the current stream.
    void clearStream();
    void prewarm();
    // reason: the user's words for it; the error itself when not given.
    void setError(const std::optional<QString> &value, const std::optional<QString> &reason = std::nullopt);
    void setLiveTranscript(const QString &value);

    AudioSystem *m_audio;

    QString m_liveTranscript;
    std::optional<QString> m_error;
    std::optional<QString> m_failureReason;
    std::optional<QString> m_captureFailure;
    // Segments of the current stream that failed; the finished stream's audio.
    int m_lostSegments = 0;
    QByteArray m_lostRecording;

    std::unique_ptr<AudioCapture> m_capture;
    int m_captureSerial = 0;
    // Made before each capture starts and not replaced while one runs; the
    // capture thread uses it without the lock.
    std::unique_ptr<AudioConverter> m_converter;
    RezAudioRecord m_record;

    QString m_groqKey;
    QString m_elevenKey;
    std::optional<QString> m_language;
    qint64 m_segStart = 0;
    QList<std::shared_ptr<SegmentTask>> m_segments;
    QList<std::optional<QString>> m_texts;
    QTimer m_segTimer;
    int m_generation = 0;
    bool m_streaming = false;
};
