// The Rez engine's segments: the upload of each one (Groq, then ElevenLabs),
// the silence-phrase filter, the ordered live text and the final text.
#include "Services/Rez/RezSTTService.h"

#include "Core/Logging.h"
#include "Services/Net/Endpoints.h"
#include "Services/Net/HttpExchange.h"
#include "Services/Net/SecureURLSession.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringDecoder>
#include <QTextBoundaryFinder>
#include <QUuid>
#include <QtEndian>

#include <cstring>
#include <utility>
#include <vector>

// One segment's upload, from its start until its text is known. Lives on the
// main thread; the finish waits on it through whenDone().
struct RezSTTService::SegmentTask {
    // One token serves both the Groq upload and its fallback, so a single cancel stops whichever
    // is under way and keeps the next from starting.
    std::shared_ptr<RezCancelToken> token = std::make_shared<RezCancelToken>();
    bool done = false;
    QString value;
    std::vector<std::function<void()>> waiters;

    void finish(const QString &text)
    {
        // The result is in place before a waiter runs, and the list is emptied first, so a waiter
        // may call whenDone() again without disturbing the loop.
        done = true;
        value = text;
        const auto pending = std::exchange(waiters, {});
        for (const auto &waiter : pending)
            waiter();
    }

    void whenDone(std::function<void()> waiter)
    {
        // A finished task calls back at once, inside this call; callers must be ready for that.
        if (done)
            waiter();
        else
            waiters.push_back(std::move(waiter));
    }
};

namespace {

const QString kNoTextReply = QStringLiteral("The transcription service answered without any text.");

void later(std::function<void()> work)
{
    // Queued even when called from the main thread, so the work runs after the current handler has
    // returned.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

// What a transport failure says to the user.
QString transportFailure(const QNetworkReply *reply, bool cancelled)
{
    // Asked first, because a cancelled reply carries the same error code as a time-out and would
    // be reported as one.
    if (cancelled)
        return QStringLiteral("cancelled");
    switch (reply->error()) {
    case QNetworkReply::OperationCanceledError: // only the transfer time-out aborts on its own
    case QNetworkReply::TimeoutError: return QStringLiteral("The request timed out.");
    case QNetworkReply::ConnectionRefusedError: return QStringLiteral("Could not connect to the server.");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("A server with the specified hostname could not be found.");
    case QNetworkReply::RemoteHostClosedError: return QStringLiteral("The network connection was lost.");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("The Internet connection appears to be offline.");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("A secure connection to the server cannot be made.");
    default: return reply->errorString();
    }
}

// Trims punctuation, spaces and tabs (not line breaks) from both ends.
QString trimPunctuationAndBlanks(const QString &text)
{
    // Whole code points, so that a punctuation mark stored as a surrogate pair is judged as one
    // character.
    const QList<uint> codePoints = text.toUcs4();
    auto trimmable = [](uint c) { return c == ' ' || c == '\t' || QChar::isPunct(char32_t(c)); };
    qsizetype from = 0;
    qsizetype to = codePoints.size();
    while (from < to && trimmable(codePoints[from]))
        ++from;
    while (to > from && trimmable(codePoints[to - 1]))
        --to;
    const QList<uint> kept = codePoints.mid(from, to - from);
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(kept.constData()), kept.size());
}

qsizetype characterCount(const QString &text)
{
    // Counts characters as a reader sees them: in Devanagari a consonant and its vowel sign are
    // one, though they are two code points.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

} // namespace

void RezCancelToken::cancel()
{
    // Set before the abort, which can emit finished right away; the handler in send() must already
    // see the flag.
    m_cancelled = true;
    if (m_reply && !m_reply->isFinished())
        m_reply->abort();
}

// A later reply takes the place of the earlier one, so a cancel during the fallback aborts the
// ElevenLabs request.
void RezCancelToken::track(QNetworkReply *reply) { m_reply = reply; }

void RezSTTService::cancelSegment(const std::shared_ptr<SegmentTask> &task) { task->token->cancel(); }

// --- one segment ---------------------------------------------------------------

void RezSTTService::addSegment(const QByteArray &wav)
{
    const int index = int(m_texts.size());
    // The empty slot reserves the segment's place in the text; replies may come in any order.
    m_texts.append(std::nullopt);
    // Marks the stream this segment belongs to. If the generation has moved on by the time of the
    // answer, neither its text nor its error touches the new stream.
    const int gen = m_generation;
    auto task = std::make_shared<SegmentTask>();
    m_segments.append(task);

    QPointer<RezSTTService> self(this);
    transcribe(wav, m_groqKey, m_elevenKey, m_language, sttModel, task->token,
               [self, task, index, gen](const Transcription &result) {
                   QString text = result.text;
                   const bool current = self && self->m_generation == gen;
                   if (!result.ok) {
                       qCInfo(lcAudio).noquote()
                           << QStringLiteral("[RezSTT] segment %1 failed: %2").arg(index).arg(result.error);
                       if (current) {
                           ++self->m_lostSegments;
                           self->setError(result.error, result.reason);
                       }
                       // A lost segment still fills its slot, with empty text. Left open, it would
                       // hold back the live text of all segments after it.
                       text.clear();
                   } else if (result.textMissing) {
                       qCInfo(lcAudio).noquote()
                           << QStringLiteral("[RezSTT] segment %1 got a reply without text").arg(index);
                       if (current) {
                           ++self->m_lostSegments;
                           self->setError(kNoTextReply, result.reason);
                       }
                   }
                   if (isHallucination(text))
                       text.clear();
                   // The live text is brought up to date before the task finishes, since finishing
                   // may queue the final text.
                   if (self)
                       self->resolved(index, text, gen);
                   // Runs even when the service is gone or the stream is stale, so that a finish
                   // waiting on the task isn't left counting.
                   task->finish(text);
               });
}

// Shows the answered segments up to the first one still open. With "a", open, "c" the live text is
// "a"; when the middle one answers "b" it becomes "a b c" in one go.
void RezSTTService::resolved(int index, const QString &text, int gen)
{
    if (gen != m_generation || index < 0 || index >= m_texts.size())
        return;
    m_texts[index] = text;
    QStringList leading;
    for (const std::optional<QString> &slot : std::as_const(m_texts)) {
        if (!slot)
            break;
        // Empty texts are skipped, as they would leave double spaces.
        if (!slot->isEmpty())
            leading.append(*slot);
    }
    const QString live = leading.join(QLatin1Char(' '));
    // An answer behind an open slot, or an empty one, changes nothing visible and so triggers no
    // callback.
    if (live == m_liveTranscript)
        return;
    setLiveTranscript(live);
    if (onTranscriptUpdate)
        onTranscriptUpdate(live, true);
}

// Ends the stream: uploads the remaining audio, waits for each segment and delivers the joined
// text. The early exits call completion with an empty text before returning; otherwise it comes
// later from the event loop, and not at all if another stream or a stop has changed the generation
// by then.
void RezSTTService::finishStreaming(double maxWait, std::function<void(const QString &)> completion)
{
    Q_UNUSED(maxWait)
    m_segTimer.stop();
    // Capture stops before the samples are counted below, so that the last segment is cut from a
    // settled end.
    stopCapture();
    if (!m_streaming) {
        // Nothing was started since the last stop or finish (the key went up
        // before the start came round): there is nothing to transcribe, and
        // whatever an earlier stream left must not be taken for this one.
        if (completion)
            completion(QString());
        return;
    }
    m_streaming = false;

    const qint64 n = m_record.sampleCount();
    // Under 0.35 s, 5,600 samples at 16 kHz, with no segment cut earlier, is taken for an
    // accidental key press and dropped without an error.
    if (m_segments.isEmpty() && double(n) / kSampleRate < 0.35) {
        clearStream();
        if (completion)
            completion(QString());
        return;
    }
    // The tail since the last cut is sent only from 4,000 samples, a quarter of a second, and only
    // with a speech-loud chunk in it; shorter or silent tails are left out.
    if (n - m_segStart >= 4000 && m_record.hasSpeech(m_segStart, n))
        addSegment(m_record.slice(m_segStart, n));
    // A second or more in which nothing was loud enough to be speech: the
    // input heard only silence (muted, or not the microphone spoken into).
    if (m_segments.isEmpty() && n >= kSampleRate && !m_record.hasSpeech(0, n)) {
        setError(QStringLiteral("The input delivered only silence"),
                 QStringLiteral("Orvel heard only silence \u2014 check that the microphone is not muted and that the "
                                "right input is chosen in Settings \u203a Model"));
    }
    // Held until the segments have answered: kept only if one of them fails.
    const QByteArray whole = m_segments.isEmpty() ? QByteArray() : m_record.slice(0, n);

    // A copy of the list: the shared tasks stay alive and keep their order even if the stream is
    // cleared in the meantime.
    const auto tasks = m_segments;
    const int gen = m_generation;
    // The segments still answer and fill in the texts (a stop cancels them);
    // the stream's audio, segments and texts go once the final text is
    // delivered. A start or a stop before then clears them at once.

    QPointer<RezSTTService> self(this);
    // Joins the texts from the tasks themselves, in the order they were cut, not in the order of
    // the answers.
    auto deliver = [self, tasks, gen, completion, whole] {
        QStringList parts;
        for (const auto &task : tasks) {
            if (!task->value.isEmpty())
                parts.append(task->value);
        }
        const QString final = parts.join(QLatin1Char(' '));
        if (!self || self->m_generation != gen)
            return;
        // One lost segment is enough to keep the whole recording; with none lost, audio kept from
        // an earlier stream is released.
        self->m_lostRecording = self->m_lostSegments > 0 ? whole : QByteArray();
        self->setLiveTranscript(final);
        if (self->onFinalTranscript)
            self->onFinalTranscript(final);
        if (completion)
            completion(final);
        // The callbacks above may have destroyed the service or started a new stream, whose data
        // must not be cleared here, so everything is checked again.
        if (self && self->m_generation == gen && !self->m_streaming)
            self->clearStream();
    };

    if (tasks.isEmpty()) {
        // With no segment to wait for, the empty text still goes through the queue, so callers get
        // it after this method has returned.
        later(deliver);
        return;
    }
    // Set to the full number before any waiter is added, since a finished task counts down at
    // once. With two tasks, one already answered, it goes to 1 in the loop and to 0 when the other
    // answers. The pointer lets all the waiters share one count.
    auto remaining = std::make_shared<qsizetype>(tasks.size());
    for (const auto &task : tasks) {
        task->whenDone([remaining, deliver] {
            if (--*remaining == 0)
                later(deliver);
        });
    }
}

// --- requests ------------------------------------------------------------------

void RezSTTService::transcribe(const QByteArray &wav, const QString &groqKey, const QString &elevenKey,
                               const std::optional<QString> &language, const QString &model,
                               const std::shared_ptr<RezCancelToken> &token,
                               std::function<void(const Transcription &)> done)
{
    const bool hasLanguage = language && !language->isEmpty();

    auto textOf = [](const Reply &reply, const QString &service) {
        Transcription result;
        result.ok = true;
        const QJsonValue text = reply.object.value(QLatin1String("text"));
        // A missing or non-string "text" is a fault of the reply, whereas an empty string is a
        // valid answer for a segment without words. Both keep ok true, so addSegment() has to tell
        // them apart.
        result.textMissing = !text.isString();
        result.text = text.toString().trimmed();
        if (result.textMissing)
            result.reason = ServiceFailure::of(ServiceFailure::Kind::noText).sentence(service, keyPlace(service));
        return result;
    };
    auto failed = [](const Reply &reply, const QString &service) {
        return Transcription{false, {}, reply.error, false, reply.failure.sentence(service, keyPlace(service))};
    };
    const QString groqName = QStringLiteral("Groq");
    const QString elevenName = QStringLiteral("ElevenLabs");

    Fields groqFields{{QStringLiteral("model"), model},
                      {QStringLiteral("response_format"), QStringLiteral("json")},
                      {QStringLiteral("temperature"), QStringLiteral("0")}};
    // With no language the field is left out altogether, and the service detects it.
    if (hasLanguage)
        groqFields.append({QStringLiteral("language"), *language});
    // The sample sentence steers the spelling of mixed Hindi and English. The model can echo it,
    // which is why isHallucination() compares texts with it.
    if (language == QLatin1String("hi"))
        groqFields.append({QStringLiteral("prompt"), hindiPrompt()});
    const Request groq =
        multipart(Endpoints::url(Endpoints::Service::groq, QStringLiteral("/openai/v1/audio/transcriptions")),
                  {{"Authorization", "Bearer " + groqKey.toUtf8()}}, groqFields, wav);

    // Captures by value, because the reply arrives long after this method has returned and the
    // fallback still needs the audio, the key and the language.
    send(groq, token, [=](const Reply &reply) {
        if (reply.ok) {
            done(textOf(reply, groqName));
            return;
        }
        qCInfo(lcAudio).noquote() << QStringLiteral("[RezSTT] groq failed: %1").arg(reply.error);
        // Without a second key, or after a cancel, Groq's failure is the one reported. If the
        // fallback fails as well, its own failure is reported and Groq's stands only in the log.
        if (elevenKey.isEmpty() || token->isCancelled()) {
            done(failed(reply, groqName));
            return;
        }
        Fields elevenFields{{QStringLiteral("model_id"), QStringLiteral("scribe_v1")},
                            {QStringLiteral("tag_audio_events"), QStringLiteral("false")}};
        if (hasLanguage)
            elevenFields.append({QStringLiteral("language_code"), *language});
        const Request eleven =
            multipart(Endpoints::url(Endpoints::Service::elevenLabs, QStringLiteral("/v1/speech-to-text")),
                      {{"xi-api-key", elevenKey.toUtf8()}}, elevenFields, wav);
        send(eleven, token, [=](const Reply &fallback) {
            if (fallback.ok)
                done(textOf(fallback, elevenName));
            else
                done(failed(fallback, elevenName));
        });
    });
}

RezSTTService::Request RezSTTService::multipart(const QUrl &url, const Headers &headers, const Fields &fields,
                                                const QByteArray &wav, const QString &boundary)
{
    // A random boundary is as good as certain not to occur in the audio, where it would end the
    // part early. Passing one makes the body repeatable.
    const QByteArray mark = boundary.isEmpty()
        ? "rez-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1()
        : boundary.toUtf8();

    Request result;
    result.request = SecureURLSession::request(url);
    result.request.setTransferTimeout(int(transferTimeout().count()));
    result.request.setPriority(QNetworkRequest::HighPriority);
    for (const auto &[name, value] : headers)
        result.request.setRawHeader(name, value);
    // The header names the bare mark; in the body each delimiter carries two more dashes in front.
    result.request.setRawHeader("Content-Type", "multipart/form-data; boundary=" + mark);

    QByteArray &body = result.body;
    // Room for the audio plus the small text parts, which spares copying the audio as the body
    // grows.
    body.reserve(wav.size() + 1024);
    for (const auto &[name, value] : fields) {
        body += "--" + mark + "\r\n";
        body += "Content-Disposition: form-data; name=\"" + name.toUtf8() + "\"\r\n";
        body += "\r\n";
        body += value.toUtf8() + "\r\n";
    }
    body += "--" + mark + "\r\n";
    body += "Content-Disposition: form-data; name=\"file\"; filename=\"audio.wav\"\r\n";
    body += "Content-Type: audio/wav\r\n";
    body += "\r\n";
    body += wav;
    // The line break closes the audio part, and the dashes after the mark tell the server that no
    // part follows.
    body += "\r\n--" + mark + "--\r\n";
    return result;
}

void RezSTTService::send(const Request &request, const std::shared_ptr<RezCancelToken> &token,
                         std::function<void(const Reply &)> done)
{
    if (token && token->isCancelled()) {
        // Queued, so that done never runs before send() has returned, just as with a real reply.
        later([done] { done({false, {}, QStringLiteral("cancelled"), ServiceFailure::of(ServiceFailure::Kind::noConnection)}); });
        return;
    }
    QNetworkReply *reply = session()->post(request.request, request.body);
    if (token)
        token->track(reply);
    // Replies are read as they come, up to the cap; a larger one is abandoned.
    auto body = std::make_shared<QByteArray>();
    auto tooLarge = std::make_shared<bool>(false);
    auto readMore = [reply, body, tooLarge] {
        if (*tooLarge)
            return;
        bool known = false;
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        // The announced length stops a large reply as soon as its headers are in. Where none is
        // announced, the waiting bytes are counted before they are read, so body never grows past
        // the cap.
        if ((known && announced > kMaxReplyBytes) || body->size() + reply->bytesAvailable() > kMaxReplyBytes) {
            *tooLarge = true;
            body->clear();
            // Comes after the flag is set, because the abort can run the finished handler at once,
            // and that must see the reason.
            reply->abort();
            return;
        }
        *body += reply->readAll();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, readMore);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, readMore);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, token, done, body, tooLarge, readMore] {
        // Deleted later, not here, since the reply is still emitting the signal that runs this
        // handler.
        reply->deleteLater();
        const ServiceFailure unreadable = ServiceFailure::of(ServiceFailure::Kind::unreadable);
        // Checked before the network error: the abort in readMore() would otherwise be reported as
        // a time-out.
        if (*tooLarge) {
            done({false, {}, QStringLiteral("The reply was larger than %1 and was not read.")
                                 .arg(HttpExchange::sizeText(kMaxReplyBytes)), unreadable});
            return;
        }
        const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
        const bool cancelled = token && token->isCancelled();
        // Qt sets an error for statuses such as 401 or 500 too, so the error counts as a transport
        // failure only when no status came. Those answers go on to be judged by status below.
        if (cancelled || (status == 0 && reply->error() != QNetworkReply::NoError)) {
            done({false, {}, transportFailure(reply, cancelled), ServiceFailure::fromNetworkError(reply->error())});
            return;
        }
        // Picks up bytes that arrived after the last readyRead; they can still push the body over
        // the cap, hence the second check.
        readMore();
        if (*tooLarge) {
            done({false, {}, QStringLiteral("The reply was larger than %1 and was not read.")
                                 .arg(HttpExchange::sizeText(kMaxReplyBytes)), unreadable});
            return;
        }
        if (status == 200) {
            QJsonParseError parseError;
            const QJsonDocument document = QJsonDocument::fromJson(*body, &parseError);
            if (parseError.error != QJsonParseError::NoError) {
                done({false, {},
                      QStringLiteral("The data couldn’t be read because it isn’t in the correct format."),
                      unreadable});
                return;
            }
            // A bare array or null can be valid JSON, but it has no fields to read a text from.
            if (document.isObject()) {
                done({true, document.object(), {}, {}});
                return;
            }
            done({false, {}, httpErrorText(status, *body), unreadable});
            return;
        }
        done({false, {}, httpErrorText(status, *body),
              ServiceFailure::fromStatus(status, reply->rawHeader("Retry-After"))});
    });
}

QString RezSTTService::httpErrorText(int status, const QByteArray &body)
{
    // The first 200 bytes are enough for a log line and keep a long error page out of it.
    const QByteArray start = body.left(200);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(start);
    // A start that doesn't decode as UTF-8 is dropped whole, which leaves "HTTP 502: " with
    // nothing behind it.
    if (decoder.hasError())
        text.clear();
    return QStringLiteral("HTTP %1: %2").arg(status).arg(text);
}

// --- texts ---------------------------------------------------------------------

QString RezSTTService::keyPlace(const QString &service)
{
    return service == QLatin1String("ElevenLabs") ? QStringLiteral("Settings › Rodaz")
                                                  : QStringLiteral("Settings › Model");
}

QString RezSTTService::hindiPrompt()
{
    return QStringLiteral("भाई, कल की meeting को postpone कर दो। Code GitHub पर push करके Vercel पर deploy "
                          "कर देना, फिर client को update भेज दो।");
}

bool RezSTTService::isHallucination(const QString &text)
{
    static const QStringList phrases{
        QStringLiteral("thank you"), QStringLiteral("thanks for watching"), QStringLiteral("you"),
        QStringLiteral("bye"), QStringLiteral("thank you for watching"), QStringLiteral("thank you very much"),
        QString(),
    };
    // Case and outer punctuation don't matter, so "Thank you." is dropped. The phrase must be the
    // whole text: "Thank you, see you Monday" stays.
    const QString t = trimPunctuationAndBlanks(text.toLower());
    // A long piece of the prompt is taken for an echo. Shorter ones such as "GitHub" may well have
    // been spoken and are kept.
    if (characterCount(t) > 20 && hindiPrompt().toLower().contains(t))
        return true;
    return phrases.contains(t);
}

QByteArray RezSTTService::wav(QByteArrayView samples)
{
    const quint32 dataSize = quint32(samples.size());
    // The 44 header bytes start out undefined, so the writes below have to cover every one of
    // them.
    QByteArray out(44, Qt::Uninitialized);
    char *h = out.data();
    auto put32 = [&](int at, quint32 v) { qToLittleEndian(v, h + at); };
    auto put16 = [&](int at, quint16 v) { qToLittleEndian(v, h + at); };
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: one second of audio is 32,000 bytes, which
    // gives 32,036.
    put32(4, 36 + dataSize);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(16, 16);
    // Format 1 is uncompressed PCM, followed by one channel.
    put16(20, 1);
    put16(22, 1);
    put32(24, kSampleRate);
    // Bytes per second: 16,000 samples of 2 bytes make 32,000. This and the 2 bytes per frame
    // below must change along with the sample format.
    put32(28, kSampleRate * 2);
    put16(32, 2);
    put16(34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(40, dataSize);
    // Copied as they are, since the record already holds little-endian samples, the order WAV
    // requires.
    out.append(samples);
    return out;
}
