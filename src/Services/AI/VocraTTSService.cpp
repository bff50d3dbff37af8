/*
 * Turns a phrase into sound by a chain of asynchronous steps: speak() picks the voice,
 * fetchAndPlay() posts the text and receives compressed audio, a DecodeJob turns that into PCM,
 * and startPlayback() hands the PCM to the output. The caller's completion travels along the
 * chain, and the step that fails or starts the sound calls it and ends the chain. The shared state
 * between phrases is the current player, which is replaced only once a new phrase has begun to
 * play. Requests, timers and decode jobs are tied to the service object, so destroying it ends
 * them without an answer.
 */
#include "Services/AI/VocraTTSService.h"

#include "Core/Logging.h"
#include "Models/AppState.h"
#include "Platform/SpeechOutput.h"
#include "Services/AI/ElevenLabsAccount.h"
#include "Services/Net/Endpoints.h"
#include "Services/Net/HttpExchange.h"
#include "Services/Net/SecureURLSession.h"

#include <QAudioBuffer>
#include <QAudioDecoder>
#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

namespace {

// A decoder that gives up after this long never hangs a phrase.
constexpr int kDecodeTimeoutMs = 15000;
// More decoded speech than this is dropped: a spoken phrase lasts seconds,
// and a hostile reply of a few megabytes could decode to gigabytes.
constexpr qint64 kMaxSpeechSeconds = 180;

// Sound and an error never come together, because report() clears pcm whenever it sets an error.
// The bytes in pcm mean nothing without format, which is taken from the decoder's own buffers
// rather than requested beforehand.
struct Decoded {
    QAudioFormat format;
    QByteArray pcm;
    QString error; // empty on success
};

// Decodes one MPEG reply into PCM. Reports exactly once, unless the owner
// goes away first.
class DecodeJob : public QObject
{
public:
    // The owner becomes the QObject parent, so a job still decoding is destroyed along with it and
    // done is not called. Otherwise the job deletes itself after reporting, and the creator need
    // not keep the pointer.
    DecodeJob(const QByteArray &data, QObject *owner, std::function<void(const Decoded &)> done)
        : QObject(owner)
        , m_done(std::move(done))
    {
        // The data must be set before the buffer is opened, since QBuffer ignores setData() while
        // it is open.
        m_input.setData(data);
        m_input.open(QIODevice::ReadOnly);
        connect(&m_decoder, &QAudioDecoder::bufferReady, this, [this] {
            const QAudioBuffer buffer = m_decoder.read();
            if (!buffer.isValid())
                return;
            m_result.format = buffer.format();
            // The duration is in microseconds and the limit depends on the decoded format. For 48
            // kHz stereo with 16-bit samples, a second takes 192,000 bytes, so 180 seconds allow
            // 34,560,000 bytes, less what has already been collected.
            const qint64 room = qint64(buffer.format().bytesForDuration(kMaxSpeechSeconds * 1000000)) - m_result.pcm.size();
            if (buffer.byteCount() > room) {
                // Whole frames only, so the kept audio stays well formed.
                const int frame = qMax(1, buffer.format().bytesPerFrame());
                // Integer division rounds down to a frame boundary: with 4-byte frames, a room of
                // 10 bytes keeps 8. A negative room counts as zero, so the append never gets a
                // negative length.
                const qint64 kept = qMax<qint64>(0, room) / frame * frame;
                m_result.pcm.append(buffer.constData<char>(), kept);
                qCInfo(lcAI).noquote() << QStringLiteral("[TTS] The audio reply is longer than %1 minutes; the rest is dropped")
                                              .arg(kMaxSpeechSeconds / 60);
                // Reaching the limit counts as success, so the first three minutes are still
                // played. Reporting here also stops the decoder, which keeps the rest of the reply
                // from being decoded into memory.
                report(QString());
                return;
            }
            m_result.pcm.append(buffer.constData<char>(), buffer.byteCount());
        });
        connect(&m_decoder, &QAudioDecoder::finished, this, [this] {
            // A stream can end normally without having delivered a single valid buffer. That is
            // reported as an error here, so playback is never asked to play empty PCM.
            if (m_result.pcm.isEmpty())
                report(QStringLiteral("The audio reply holds no sound."));
            else
                report(QString());
        });
        connect(&m_decoder, qOverload<QAudioDecoder::Error>(&QAudioDecoder::error), this,
                [this](QAudioDecoder::Error) {
                    const QString reason = m_decoder.errorString();
                    report(reason.isEmpty() ? QStringLiteral("The audio reply could not be decoded.") : reason);
                });
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this,
                [this] { report(QStringLiteral("The audio reply could not be decoded in time.")); });
    }

    void start()
    {
        // The timer is armed before the decoder starts, so a failure reported from inside start()
        // finds it running and can stop it.
        m_timer.start(kDecodeTimeoutMs);
        m_decoder.setSourceDevice(&m_input);
        m_decoder.start();
    }

private:
    // The end, error, timeout and length-limit paths all meet here, and the first one to arrive
    // decides the result. The flag is set before the decoder is stopped, so a signal caused by
    // stopping it cannot report a second time.
    void report(const QString &error)
    {
        if (m_reported)
            return;
        m_reported = true;
        m_timer.stop();
        m_decoder.stop();
        m_result.error = error;
        if (!error.isEmpty())
            m_result.pcm.clear();
        // The result and the callback are moved into locals because the callback may destroy the
        // owner, and this job with it. Nothing may touch a member after done() is called. The
        // deletion is deferred because this code usually runs inside a signal of the job's own
        // decoder or timer.
        const Decoded result = m_result;
        auto done = std::move(m_done);
        deleteLater();
        done(result);
    }

    // Members are destroyed in reverse order, so the decoder goes before the buffer it reads from.
    // Keep the buffer declared first.
    QBuffer m_input;
    QAudioDecoder m_decoder;
    QTimer m_timer;
    Decoded m_result;
    std::function<void(const Decoded &)> m_done;
    bool m_reported = false;
};

void logError(const QString &text)
{
    qCInfo(lcAI).noquote() << QStringLiteral("[TTS] Error: %1").arg(text);
}

} // namespace

VocraTTSService::VocraTTSService(AppState *appState, SecretStore *secrets, SpeechOutput *output, QObject *parent)
    : QObject(parent)
    , m_appState(appState)
    , m_secrets(secrets)
    , m_output(output)
{
}

// The player is a child of this object, so the QObject destructor deletes it afterwards; this only
// ends the sound first.
VocraTTSService::~VocraTTSService()
{
    if (m_player)
        m_player->stop();
}

QUrl VocraTTSService::streamUrl(const QString &voiceId)
{
    // Encoded, the id stays one path segment; the two dot segments would
    // still move the request elsewhere.
    if (voiceId.isEmpty() || voiceId == QLatin1String(".") || voiceId == QLatin1String(".."))
        return QUrl();
    // The id is percent-encoded before it is joined, and StrictMode takes the path as already
    // encoded. An id of "a/b" therefore ends the path as "/a%2Fb/stream"; in decoded mode the
    // percent sign itself would be encoded again.
    QUrl url = Endpoints::url(Endpoints::Service::elevenLabs, QStringLiteral("/v1/text-to-speech"));
    const QString segment = QString::fromLatin1(QUrl::toPercentEncoding(voiceId));
    url.setPath(url.path(QUrl::FullyEncoded) + QLatin1Char('/') + segment + QStringLiteral("/stream"), QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}

void VocraTTSService::speak(const QString &text, const std::optional<QString> &voiceId, Completion completion)
{
    if (m_appState && !m_appState->ttsEnabled()) {
        if (completion)
            completion(QStringLiteral("Voice feedback is turned off"));
        return;
    }
    // An explicit voice wins even when it is empty, which later fails as an invalid URL. Without
    // one the user's choice applies, and the default is used only when the app state is gone. The
    // voice is fixed now, so a change of the setting before the request runs does not affect this
    // phrase.
    QString voice = QString::fromLatin1(kDefaultVoice);
    if (voiceId)
        voice = *voiceId;
    else if (m_appState)
        voice = m_appState->selectedTTSVoice();

    // The key is read and the request made on the next turn of the event
    // loop, never inside the caller.
    Completion finish = [completion](const std::optional<QString> &error) {
        if (completion)
            completion(error);
    };
    QTimer::singleShot(0, this, [this, text, voice, finish] { fetchAndPlay(text, voice, finish); });
}

// Each way out of this method and its callbacks calls finish once and returns. The key and the
// voice are checked first, so a local problem costs no request.
void VocraTTSService::fetchAndPlay(const QString &text, const QString &voice, const Completion &finish)
{
    const QString key = ElevenLabsAccount::apiKey(m_secrets, m_appState);
    if (key.isEmpty()) {
        finish(ElevenLabsAccount::missingKeyText());
        return;
    }
    const QUrl url = streamUrl(voice);
    if (!url.isValid()) {
        finish(QStringLiteral("Invalid voice URL"));
        return;
    }

    HttpExchange::Request request;
    request.request = SecureURLSession::request(url);
    request.request.setRawHeader("xi-api-key", key.toUtf8());
    request.request.setRawHeader("Content-Type", "application/json");
    request.request.setRawHeader("Accept", "audio/mpeg");
    request.verb = "POST";
    const QJsonObject body{
        {QStringLiteral("text"), text},
        {QStringLiteral("model_id"), QString::fromLatin1(kModelId)},
        {QStringLiteral("voice_settings"),
         QJsonObject{{QStringLiteral("stability"), 0.5}, {QStringLiteral("similarity_boost"), 0.75}}},
    };
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    request.timeout = m_timeout;
    request.maxReplyBytes = kMaxAudioBytes;

    HttpExchange::send(SecureURLSession::shared(), request, this,
                       [this, text, voice, finish](const HttpExchange::Result &result) {
                           if (result.failed()) {
                               logError(result.errorText);
                               finish(result.errorText);
                               return;
                           }
                           // Only HTTP replies are judged by their status; other replies go on to
                           // the test for an empty body. When the body holds no readable message,
                           // the status stands in for it, such as "HTTP 401".
                           if (result.isHttp && result.status != 200) {
                               const QString message = ElevenLabsAccount::errorMessage(result.body)
                                                           .value_or(QStringLiteral("HTTP %1").arg(result.status));
                               // The voice and the message are filled in by one two-argument call,
                               // so a "%3" inside the voice is not mistaken for a placeholder.
                               qCInfo(lcAI).noquote() << QStringLiteral("[TTS] HTTP %1 voice=%2 \u2014 %3")
                                                             .arg(result.status)
                                                             .arg(voice, message);
                               finish(message);
                               return;
                           }
                           if (result.body.isEmpty()) {
                               qCInfo(lcAI).noquote() << QStringLiteral("[TTS] Empty response");
                               finish(QStringLiteral("Empty audio response"));
                               return;
                           }
                           auto *job = new DecodeJob(result.body, this, [this, text, voice, finish](const Decoded &decoded) {
                               if (!decoded.error.isEmpty()) {
                                   logError(decoded.error);
                                   finish(decoded.error);
                                   return;
                               }
                               startPlayback(decoded.pcm, decoded.format, voice, text, finish);
                           });
                           job->start();
                       });
}

void VocraTTSService::startPlayback(const QByteArray &pcm, const QAudioFormat &format, const QString &voice,
                                    const QString &text, const Completion &finish)
{
    QString error;
    // The new player is obtained before the old one is stopped, so when the output refuses the
    // sound, this code leaves the earlier phrase playing.
    SpeechPlayback *player = m_output->play(format, pcm, &error);
    if (!player) {
        logError(error);
        finish(error);
        return;
    }
    if (m_player) {
        m_player->stop();
        m_player->deleteLater();
    }
    player->setParent(this);
    m_player = player;
    // A replaced player may still report its end, so the pointer is cleared only when it refers to
    // the sender; otherwise the newer phrase would be lost from currentPlayback(). Deletion is
    // deferred because the player is still emitting its signal.
    connect(player, &SpeechPlayback::finished, this, [this, player](bool) {
        if (m_player == player)
            m_player = nullptr;
        player->deleteLater();
    });
    qCInfo(lcAI).noquote() << QStringLiteral("[TTS] Playing (%1): %2").arg(voice, text);
    // Success means that playback has started, not that the phrase has been spoken to its end.
    finish(std::nullopt);
}
