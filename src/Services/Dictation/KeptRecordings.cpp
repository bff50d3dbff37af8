/*
 * Stores each failed recording as a pair of files named by its id, one .wav and one .json, and
 * keeps no index in memory: lookups read the folder again through read(). keep() writes a pair and
 * prunes; list() prunes before it reads. transcribe() puts the id in m_busy and sends the audio;
 * the answer clears the mark and ends in finishTranscription(), which deletes the pair on success
 * or rewrites its reason on failure. prune() and discard() leave ids in m_busy alone, so the files
 * stay while a request for them is under way.
 */
#include "Services/Dictation/KeptRecordings.h"

#include "Core/Logging.h"
#include "Models/AppState.h"
#include "Models/ModelStore.h"
#include "Models/Transcript.h"
#include "Services/Net/ServiceFailure.h"
#include "Services/Rez/RezSTTService.h"

#include <QDir>
#include <QtEndian>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>

namespace {

// A folder needs the execute bit as well, or its owner could not open the files in it.
constexpr QFile::Permissions kOwnerOnlyFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions kOwnerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;

// A failed mode change or a short write removes the file, so no truncated audio stays behind. A
// failed flush just returns false; keep() then removes both files itself.
bool writeOwnerOnly(const QString &path, const QByteArray &data)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, kOwnerOnlyFile))
        return false;
    // An existing file keeps its mode through open(): make sure of it.
    if (!file.setPermissions(kOwnerOnlyFile) || file.write(data) != data.size()) {
        file.close();
        file.remove();
        return false;
    }
    // write() may leave bytes in QFile's buffer, so a full disk can show up as late as this flush.
    return file.flush();
}

// An id names two files: only the characters a fresh id is made of.
bool isValidId(const QString &id)
{
    // A fresh id has 36 characters, 32 hex digits and 4 hyphens. Neither a slash nor a dot passes
    // the test below, so an id cannot lead out of the folder.
    if (id.isEmpty() || id.size() > 64)
        return false;
    return std::all_of(id.cbegin(), id.cend(), [](QChar c) {
        return c.isDigit() || (c >= u'a' && c <= u'f') || c == u'-';
    });
}

} // namespace

// Nothing touches the disk here: the folder is made by the first keep().
KeptRecordings::KeptRecordings(QObject *parent, const QString &folder)
    : QObject(parent)
    , m_folder(folder.isEmpty()
                   ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/kept-recordings")
                   : folder)
{
}

KeptRecordings::~KeptRecordings() = default;

void KeptRecordings::setAppState(AppState *state) { m_state = state; }
void KeptRecordings::setModelStore(ModelStore *store) { m_store = store; }

QString KeptRecordings::wavPath(const QString &id) const { return m_folder + QLatin1Char('/') + id + QStringLiteral(".wav"); }
QString KeptRecordings::infoPath(const QString &id) const { return m_folder + QLatin1Char('/') + id + QStringLiteral(".json"); }

// Walks the chunks, each an 8-byte header (name, little-endian size) and a body, until "data".
// With a 16-byte "fmt " chunk at 12, the next header is at 36 and the samples start at 44; 96000
// bytes of them at 32000 bytes per second give 3.0 seconds.
std::optional<double> KeptRecordings::audioSeconds(const QByteArray &wav)
{
    // RIFF/WAVE: "fmt " gives the bytes per second, "data" the samples.
    if (wav.size() < 12 || !wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE")
        return std::nullopt;
    quint32 byteRate = 0;
    qsizetype at = 12;
    while (at + 8 <= wav.size()) {
        const QByteArray id = wav.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(wav.constData() + at + 4);
        const qsizetype body = at + 8;
        if (id == "fmt " && size >= 16 && body + 16 <= wav.size())
            byteRate = qFromLittleEndian<quint32>(wav.constData() + body + 8);
        // Without a rate from an earlier "fmt " chunk there is nothing to divide by.
        if (id == "data") {
            if (byteRate == 0)
                return std::nullopt;
            // The header may promise more than the array holds, as in a cut-off file; count the
            // bytes that are there.
            const qsizetype bytes = std::min<qsizetype>(size, wav.size() - body);
            return double(bytes) / byteRate;
        }
        // Chunks are padded to an even length: a body of 5 bytes takes 6. The position grows by at
        // least 8 each round, so the loop ends.
        at = body + size + (size % 2);
    }
    return std::nullopt;
}

std::optional<QString> KeptRecordings::keep(const QByteArray &wav, const QString &reason, bool partial,
                                            TranscriptionLanguage language, double durationSeconds)
{
    if (wav.isEmpty())
        return std::nullopt;
    // The mode is set on each call, so a folder that already existed with wider access is narrowed
    // before audio goes into it.
    if (!QDir().mkpath(m_folder) || !QFile::setPermissions(m_folder, kOwnerOnlyFolder)) {
        qCWarning(lcDictation).noquote() << QStringLiteral("[KeptRecordings] Cannot make the folder %1").arg(m_folder);
        return std::nullopt;
    }
    KeptRecording recording;
    recording.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    recording.createdAt = now();
    recording.durationSeconds = durationSeconds;
    recording.reason = reason;
    recording.partial = partial;
    recording.language = language;
    // Both files or neither: if one write fails, remove() clears whatever the other left.
    if (!writeOwnerOnly(wavPath(recording.id), wav) || !writeInfo(recording)) {
        qCWarning(lcDictation).noquote() << QStringLiteral("[KeptRecordings] Cannot keep the recording");
        remove(recording.id);
        return std::nullopt;
    }
    qCInfo(lcDictation).noquote() << QStringLiteral("[KeptRecordings] Kept %1 (%2 s)")
                                         .arg(recording.id)
                                         .arg(durationSeconds, 0, 'f', 1);
    // Prune before announcing, so listeners find the list within its bounds. When prune() drops
    // something it emits changed() too, and the signal then comes twice.
    prune();
    Q_EMIT changed();
    return recording.id;
}

bool KeptRecordings::writeInfo(const KeptRecording &recording) const
{
    // The id is not stored: it is the file name. Milliseconds keep recordings made within one
    // second in order.
    const QJsonObject info{
        {QStringLiteral("createdAt"), recording.createdAt.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("duration"), recording.durationSeconds},
        {QStringLiteral("reason"), recording.reason},
        {QStringLiteral("partial"), recording.partial},
        {QStringLiteral("language"), rawValue(recording.language)},
    };
    return writeOwnerOnly(infoPath(recording.id), QJsonDocument(info).toJson(QJsonDocument::Compact));
}

// Decides what counts as a recording: a valid id, an existing WAV and a description with a
// readable date. The other fields fall back to defaults when they are missing.
std::optional<KeptRecording> KeptRecordings::read(const QString &id) const
{
    if (!isValidId(id) || !QFileInfo::exists(wavPath(id)))
        return std::nullopt;
    QFile file(infoPath(id));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A description longer than 64 KiB is cut, fails to parse and gives an empty object, which the
    // date check below rejects.
    const QJsonObject info = QJsonDocument::fromJson(file.read(64 * 1024)).object();
    KeptRecording recording;
    recording.id = id;
    recording.createdAt = QDateTime::fromString(info.value(QLatin1String("createdAt")).toString(), Qt::ISODateWithMs);
    if (!recording.createdAt.isValid())
        return std::nullopt;
    recording.durationSeconds = info.value(QLatin1String("duration")).toDouble();
    recording.reason = info.value(QLatin1String("reason")).toString();
    recording.partial = info.value(QLatin1String("partial")).toBool();
    recording.language = fromRawValue<TranscriptionLanguage>(info.value(QLatin1String("language")).toString())
                             .value_or(TranscriptionLanguage::auto_);
    return recording;
}

// prune() may emit changed() before the list is returned, so a slot connected to it can run inside
// this call.
QList<KeptRecording> KeptRecordings::list()
{
    prune();
    QList<KeptRecording> result;
    const QStringList infos = QDir(m_folder).entryList({QStringLiteral("*.json")}, QDir::Files);
    for (const QString &name : infos) {
        if (const auto recording = read(QFileInfo(name).completeBaseName()))
            result.append(*recording);
    }
    std::sort(result.begin(), result.end(),
              [](const KeptRecording &a, const KeptRecording &b) { return a.createdAt > b.createdAt; });
    return result;
}

bool KeptRecordings::contains(const QString &id) const { return read(id).has_value(); }

void KeptRecordings::prune()
{
    QDir dir(m_folder);
    if (!dir.exists())
        return;
    QList<KeptRecording> recordings;
    QStringList orphans;
    for (const QString &name : dir.entryList({QStringLiteral("*.json"), QStringLiteral("*.wav")}, QDir::Files)) {
        const QString id = QFileInfo(name).completeBaseName();
        if (const auto recording = read(id)) {
            // A complete pair turns up twice in the listing, once per file; count it once, by its
            // description.
            if (name.endsWith(QLatin1String(".json")))
                recordings.append(*recording);
        } else if (isValidId(id) && !m_busy.contains(id)) {
            orphans.append(name); // half of a pair, or a description that cannot be read
        }
    }
    // Files whose names are not valid ids were not collected and stay untouched.
    for (const QString &name : orphans)
        dir.remove(name);

    std::sort(recordings.begin(), recordings.end(),
              [](const KeptRecording &a, const KeptRecording &b) { return a.createdAt > b.createdAt; });
    const QDateTime oldest = now().addDays(-kMaxAgeDays);
    bool removed = false;
    for (qsizetype i = 0; i < recordings.size(); ++i) {
        const KeptRecording &recording = recordings[i];
        // Newest first, so indexes 0 to 19 are within the count. A busy recording takes up a place
        // but stays, even out of bounds, until a later prune.
        if ((i >= kMaxCount || recording.createdAt < oldest) && !m_busy.contains(recording.id)) {
            remove(recording.id);
            removed = true;
        }
    }
    // Orphans were not in the list, so removing them alone is not announced.
    if (removed)
        Q_EMIT changed();
}

// Emits nothing, and a missing file does no harm; callers announce the change.
void KeptRecordings::remove(const QString &id)
{
    QFile::remove(wavPath(id));
    QFile::remove(infoPath(id));
}

bool KeptRecordings::discard(const QString &id)
{
    // A busy recording is refused because finishTranscription() still needs its description.
    if (!read(id) || m_busy.contains(id))
        return false;
    remove(id);
    qCInfo(lcDictation).noquote() << QStringLiteral("[KeptRecordings] Discarded %1").arg(id);
    Q_EMIT changed();
    return true;
}

void KeptRecordings::transcribe(const QString &id)
{
    const std::optional<KeptRecording> recording = read(id);
    if (!recording || m_busy.contains(id))
        return;
    QFile file(wavPath(id));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray wav = file.readAll();

    // The keys are read at each attempt, so one entered after the failure is used. Just the Groq
    // key is required here.
    const QString groqKey = m_state ? m_state->groqKey() : QString();
    const QString elevenKey = m_state ? m_state->elevenLabsKey() : QString();
    if (groqKey.isEmpty()) {
        finishTranscription(id, false, {},
                            ServiceFailure::of(ServiceFailure::Kind::missingKey)
                                .sentence(QStringLiteral("Groq"), RezSTTService::keyPlace()));
        return;
    }
    // Marked before the signal, so listeners already see isTranscribing() as true.
    m_busy.insert(id);
    Q_EMIT changed();
    QPointer<KeptRecordings> self(this);
    RezSTTService::transcribe(wav, groqKey, elevenKey, whisperCode(recording->language), RezSTTService::defaultModel(),
                              std::make_shared<RezCancelToken>(),
                              [self, id](const RezSTTService::Transcription &result) {
                                  if (!self)
                                      return;
                                  // Unmark first: finishTranscription() emits changed(), and
                                  // listeners would still see the recording as busy.
                                  self->m_busy.remove(id);
                                  if (!result.ok || result.textMissing)
                                      self->finishTranscription(id, false, {}, result.reason);
                                  else
                                      self->finishTranscription(id, true, result.text, {});
                              });
}

void KeptRecordings::finishTranscription(const QString &id, bool ok, const QString &text, const QString &reason)
{
    // Read again, as the files may have gone during the request; then neither outcome is
    // signalled.
    std::optional<KeptRecording> recording = read(id);
    if (!recording)
        return;
    if (!ok) {
        qCInfo(lcDictation).noquote() << QStringLiteral("[KeptRecordings] %1 not transcribed: %2").arg(id, reason);
        recording->reason = reason;
        // createdAt is written back unchanged, so a failed retry does not extend the recording's
        // life.
        writeInfo(*recording);
        Q_EMIT changed();
        Q_EMIT transcriptionFailed(id, reason);
        return;
    }
    // Speech the service heard nothing in is transcribed too: there is
    // nothing to save, and nothing more to keep.
    if (!text.isEmpty() && !RezSTTService::isHallucination(text)) {
        const TranscriptionLanguage language = recording->language;
        // The text must be in the store before the audio is deleted. Otherwise this calls itself
        // once as a failure, which keeps the files.
        if (!m_store
            || !m_store->insert(Transcript::make(text, language, STTProvider::rez, recording->durationSeconds))) {
            finishTranscription(id, false, {}, QStringLiteral("The text could not be saved to History."));
            return;
        }
    }
    remove(id);
    qCInfo(lcDictation).noquote() << QStringLiteral("[KeptRecordings] %1 transcribed").arg(id);
    Q_EMIT changed();
    Q_EMIT transcribed(id, text);
}
