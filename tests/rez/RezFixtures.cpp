#include "RezFixtures.h"

#include <QtEndian>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace RezFixtures {

QByteArray tone(qint64 samples, double rms)
{
    QByteArray out(samples * 2, Qt::Uninitialized);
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
        if (amount.endsWith(QLatin1Char('s'))) {
            amount.chop(1);
            samples = std::llround(amount.toDouble() * 16000);
        } else {
            samples = amount.toLongLong();
        }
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

qint64 wavSamples(const QByteArray &wav) { return wav.size() < 44 ? 0 : (wav.size() - 44) / 2; }

QHash<QString, QString> formFields(const RecordedRequest &request)
{
    QHash<QString, QString> fields;
    for (const FormPart &part : FakeCloudServer::parseMultipart(request)) {
        if (part.filename.isEmpty())
            fields.insert(part.name, QString::fromUtf8(part.data));
    }
    return fields;
}

} // namespace RezFixtures

FakeCapture::FakeCapture(FakeAudioSystem *system)
    : m_system(system)
{
    m_system->capture = this;
}

FakeCapture::~FakeCapture()
{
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
        const qsizetype frames = std::min(framesPerBuffer, (bytes.size() - at) / frameBytes);
        if (m_running && m_handler)
            m_handler(AudioBuffer{bytes.constData() + at, frames, format});
    }
}

std::unique_ptr<AudioCapture> FakeAudioSystem::makeCapture() { return std::make_unique<FakeCapture>(this); }
