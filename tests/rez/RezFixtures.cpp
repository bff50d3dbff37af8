/*
 * Builds the audio the Rez tests feed in and reads back what the engine uploaded. Synthetic tones
 * come from a short script, real speech from espeak-ng converted by sox, and both end up as 16 kHz
 * mono 16-bit little-endian samples. The fake microphone is tied to its audio system by a pointer
 * in both directions: the system supplies format, devices and failures, and the capture registers
 * itself there so a test can reach the one the engine made. Buffers reach the engine only after a
 * handler is installed and start() has succeeded.
 */
#include "RezFixtures.h"

#include "Services/Rez/RezSTTService.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtEndian>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace RezFixtures {

QByteArray tone(qint64 samples, double rms)
{
    QByteArray out(samples * 2, Qt::Uninitialized);
    // The peak of a sine is its RMS times the square root of 2: an RMS of 0.1 gives 0.1 × 1.414 ×
    // 32768, about 4634. An RMS above roughly 0.707 would no longer fit into 16 bits.
    const double amplitude = rms * std::numbers::sqrt2 * 32768.0;
    for (qint64 i = 0; i < samples; ++i) {
        const double value = amplitude * std::sin(2 * std::numbers::pi * 440.0 * double(i) / 16000.0);
        qToLittleEndian(qint16(std::lround(value)), out.data() + 2 * i);
    }
    return out;
}

QList<QByteArray> pieces(const QString &script)
{
    QList<QByteArray> result;
    for (const QString &token : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QChar kind = token.front();
        QString amount = token.mid(1);
        qint64 samples;
        // "S0.5s" leaves "0.5" after the chop and gives 8000 samples, while "Q4799" is taken as a
        // sample count as it stands.
        if (amount.endsWith(QLatin1Char('s'))) {
            amount.chop(1);
            samples = std::llround(amount.toDouble() * 16000);
        } else {
            samples = amount.toLongLong();
        }
        // A letter other than S or M yields silence, so a mistyped kind does not fail but goes
        // quiet.
        const double rms = kind == QLatin1Char('S') ? 0.1 : kind == QLatin1Char('M') ? 0.012 : 0.0;
        result.append(tone(samples, rms));
    }
    return result;
}

QByteArray uploadedWav(const RecordedRequest &request)
{
    for (const FormPart &part : FakeCloudServer::parseMultipart(request)) {
        if (part.name == QLatin1String("file"))
            return part.data;
    }
    return {};
}

// 44 bytes is the plain WAV header; 32044 bytes therefore hold 16000 samples. Anything shorter
// counts as no audio.
qint64 wavSamples(const QByteArray &wav) { return wav.size() < 44 ? 0 : (wav.size() - 44) / 2; }

QHash<QString, QString> formFields(const RecordedRequest &request)
{
    QHash<QString, QString> fields;
    for (const FormPart &part : FakeCloudServer::parseMultipart(request)) {
        // Parts with a filename are files and are left out. If a field name occurs twice, the
        // later part replaces the earlier one.
        if (part.filename.isEmpty())
            fields.insert(part.name, QString::fromUtf8(part.data));
    }
    return fields;
}

namespace {

bool run(const QString &program, const QStringList &arguments, QString *error)
{
    QProcess process;
    process.start(program, arguments);
    // waitForFinished() is also false when the program could not be started or is still running
    // after 30 seconds. Stderr may be empty then, which is why errorString() is added to the
    // message.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = program + QStringLiteral(" failed: ") + QString::fromUtf8(process.readAllStandardError())
            + process.errorString();
        return false;
    }
    return true;
}

// The sample data of a 16-bit WAV file.
QByteArray wavData(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // Walks the chunks instead of assuming a 44-byte header, since a tool may write further chunks
    // before "data".
    qsizetype at = 12; // after "RIFF", size, "WAVE"
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const qsizetype size = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        if (id == "data")
            return bytes.mid(at + 8, size);
        // RIFF chunks are padded to an even length: a chunk of 27 bytes moves the position by 8 +
        // 27 + 1 = 36.
        at += 8 + size + (size & 1);
    }
    return {};
}

// Gives the position just after the last sample beyond 5 % of full scale (1638 of 32768), so it
// serves as an exclusive end and as the start of a pause. 0 means nothing was that loud.
qint64 lastSound(QByteArrayView samples)
{
    for (qint64 i = samples.size() / 2 - 1; i >= 0; --i) {
        if (std::abs(qFromLittleEndian<qint16>(samples.data() + 2 * i)) > 1638)
            return i + 1;
    }
    return 0;
}

const QStringList kSentences{
    QStringLiteral("The quick brown fox jumps over the lazy dog near the river bank."),
    QStringLiteral("Please send the quarterly report to the whole team before Friday."),
    QStringLiteral("We moved the meeting to Tuesday afternoon at three o'clock."),
    QStringLiteral("Remember to water the plants on the balcony every morning."),
    QStringLiteral("The train to the airport leaves from platform number seven."),
    QStringLiteral("Our new office has a beautiful view over the old harbour."),
    QStringLiteral("She finished the marathon in just under four hours last spring."),
    QStringLiteral("Add two cups of flour and a pinch of salt to the mixture."),
};

} // namespace

qint64 Utterance::onset(QByteArrayView samples)
{
    constexpr qint64 window = 160; // 10 ms: a click is no word
    // Steps in whole windows, so the result is a multiple of 160 samples; a remainder shorter than
    // a window at the end is not examined.
    for (qint64 from = 0; from + window <= samples.size() / 2; from += window) {
        double sum = 0;
        for (qint64 i = from; i < from + window; ++i) {
            const double v = qFromLittleEndian<qint16>(samples.data() + 2 * i) / 32768.0;
            sum += v * v;
        }
        if (std::sqrt(sum / window) > 0.05)
            return from;
    }
    return -1;
}

Utterance speak(const QString &dir, double minSeconds, double pauseSeconds, QString *error)
{
    Utterance utterance;
    QList<QByteArray> spoken;
    for (int i = 0; i < kSentences.size(); ++i) {
        const QString raw = QDir(dir).filePath(QStringLiteral("sentence-%1-raw.wav").arg(i));
        const QString converted = QDir(dir).filePath(QStringLiteral("sentence-%1.wav").arg(i));
        // The order matters: sox reads the raw file espeak-ng has just written, and || skips sox
        // if that step failed.
        if (!run(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), raw, kSentences.at(i)}, error)
            || !run(QStringLiteral("sox"), {raw, QStringLiteral("-r"), QStringLiteral("16000"), QStringLiteral("-c"),
                                            QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"),
                                            QStringLiteral("-e"), QStringLiteral("signed-integer"), converted},
                    error)) {
            return {};
        }
        spoken.append(wavData(converted));
        // An empty sentence must not get through: the loop below ends only because the sentences
        // add length.
        if (spoken.constLast().isEmpty()) {
            *error = QStringLiteral("no audio in ") + converted;
            return {};
        }
    }

    // Cast to whole samples before doubling, so the byte count stays even and later samples keep
    // their alignment: 0.5 s gives 8000 samples, 16000 bytes.
    const QByteArray gap(qsizetype(pauseSeconds * 16000) * 2, '\0');
    qint64 lastEnd = -1;
    for (int i = 0; utterance.seconds() < minSeconds; ++i) {
        const QByteArray &sentence = spoken.at(i % spoken.size());
        if (i > 0)
            utterance.samples += gap;
        const qint64 start = utterance.samples.size() / 2;
        // The recorded pause is longer than the gap when a sentence has quiet edges: it runs from
        // the last loud sample of one sentence, across the gap, to the onset in the next. The
        // first sentence has none before it, hence the -1.
        if (lastEnd >= 0)
            utterance.pauses.append({lastEnd, start + Utterance::onset(sentence)});
        utterance.samples += sentence;
        lastEnd = start + lastSound(sentence);
    }

    utterance.wavPath = QDir(dir).filePath(QStringLiteral("utterance.wav"));
    QFile file(utterance.wavPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(RezSTTService::wav(utterance.samples)) < 0) {
        *error = QStringLiteral("cannot write ") + utterance.wavPath;
        return {};
    }
    return utterance;
}

} // namespace RezFixtures

FakeCapture::FakeCapture(FakeAudioSystem *system)
    : m_system(system)
{
    m_system->capture = this;
}

FakeCapture::~FakeCapture()
{
    // A newer capture may have registered meanwhile; destroying the older one must not clear the
    // newer one's entry.
    if (m_system->capture == this)
        m_system->capture = nullptr;
}

bool FakeCapture::selectDevice(const QString &id)
{
    for (const AudioInputDevice &device : m_system->devices) {
        if (device.id == id) {
            m_device = id;
            return true;
        }
    }
    return false;
}

AudioFormat FakeCapture::inputFormat() { return m_system->format; }

void FakeCapture::setBufferHandler(BufferHandler handler)
{
    // Throws before the handler is stored, so a refused installation leaves the previous handler
    // in place.
    if (m_system->throwOnInstall)
        throw std::runtime_error("the input node refused the tap");
    m_handler = std::move(handler);
}

bool FakeCapture::start(QString *error)
{
    if (!m_system->startFailure.isEmpty()) {
        *error = m_system->startFailure;
        return false;
    }
    m_running = true;
    return true;
}

void FakeCapture::push(const QByteArray &bytes, qsizetype framesPerBuffer)
{
    const AudioFormat format = m_system->format;
    const qsizetype frameBytes = format.bytesPerFrame();
    for (qsizetype at = 0; at < bytes.size(); at += framesPerBuffer * frameBytes) {
        // The last buffer takes what is left: 16000 frames in steps of 1024 end with one of 640.
        const qsizetype frames = std::min(framesPerBuffer, (bytes.size() - at) / frameBytes);
        // Checked for each buffer, because the handler may lead to stop() in the middle of a push.
        // The rest is then dropped, as with a real input. The buffer points into bytes and is not
        // copied here.
        if (m_running && m_handler)
            m_handler(AudioBuffer{bytes.constData() + at, frames, format});
    }
}

std::unique_ptr<AudioCapture> FakeAudioSystem::makeCapture() { return std::make_unique<FakeCapture>(this); }
