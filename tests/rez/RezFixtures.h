#pragma once

#include "FakeCloudServer.h"
#include "Platform/AudioCapture.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// What the Rez engine's tests share: synthetic audio, a fake microphone and
// the routes of the two transcription services.
namespace RezFixtures {

inline const QString groqRoute = QStringLiteral("POST /groq/openai/v1/audio/transcriptions");
inline const QString elevenRoute = QStringLiteral("POST /elevenlabs/v1/speech-to-text");

// 16 kHz mono 16-bit samples of a 440 Hz tone with the given RMS (0: silence).
QByteArray tone(qint64 samples, double rms);

// Audio described piece by piece: "S6s Q4799 M0.5s" is 6 s of speech-loud
// tone (RMS 0.1), 4,799 samples of silence, then half a second of murmur
// (RMS 0.012: quiet for the loose pause search only). A number ending in "s"
// is seconds, else samples.
QList<QByteArray> pieces(const QString &script);

// The WAV file part of a recorded upload, and the samples in it.
QByteArray uploadedWav(const RecordedRequest &request);
qint64 wavSamples(const QByteArray &wav);
// Text fields of a multipart upload, by name.
QHash<QString, QString> formFields(const RecordedRequest &request);

// Speech with known pauses, spoken by espeak-ng: sentences one after
// another with a stretch of silence between them, 16 kHz mono 16-bit.
struct Utterance {
    QByteArray samples;
    // Where the source is silent between two sentences: [from, to) in samples,
    // from the last sound of one sentence to the first of the next.
    QList<std::pair<qint64, qint64>> pauses;
    QString wavPath; // the same audio as a WAV file

    double seconds() const { return double(samples.size() / 2) / 16000.0; }
    // Where the first 10 ms louder than 5 % of full scale (RMS) begin, or -1.
    static qint64 onset(QByteArrayView samples);
};

// At least minSeconds of speech (the sentences repeat as needed) with
// pauseSeconds of silence added between sentences, written into dir.
// Empty samples and a reason in error when espeak-ng or sox fail.
Utterance speak(const QString &dir, double minSeconds, double pauseSeconds, QString *error);

} // namespace RezFixtures

class FakeAudioSystem;

// A microphone the test plays into by hand: push() hands buffers to the engine
// on the calling thread, as the capture thread would.
class FakeCapture : public AudioCapture
{
public:
    explicit FakeCapture(FakeAudioSystem *system);
    ~FakeCapture() override;

    bool selectDevice(const QString &id) override;
    AudioFormat inputFormat() override;
    void setBufferHandler(BufferHandler handler) override;
    void setFailureHandler(FailureHandler handler) override { m_failure = std::move(handler); }
    bool start(QString *error) override;
    void stop() override { m_running = false; }

    // bytes in the system's format, cut into buffers of framesPerBuffer frames.
    void push(const QByteArray &bytes, qsizetype framesPerBuffer = 1600);
    // As an input that vanishes mid-recording reports it.
    void fail(const QString &reason) { m_failure(reason); }
    bool isRunning() const { return m_running; }
    QString device() const { return m_device; }

private:
    FakeAudioSystem *m_system;
    QString m_device = QStringLiteral("default");
    BufferHandler m_handler;
    FailureHandler m_failure;
    bool m_running = false;
};

class FakeAudioSystem : public AudioSystem
{
public:
    QList<AudioInputDevice> devices{{QStringLiteral("fake-mic"), QStringLiteral("Fake Microphone"), true},
                                    {QStringLiteral("usb-mic"), QStringLiteral("USB Microphone"), false}};
    AudioFormat format = AudioFormat::speech();
    QString startFailure;         // start() fails with this when set
    bool throwOnInstall = false;  // installing the buffer handler throws
    FakeCapture *capture = nullptr; // the newest capture, while it exists

    QList<AudioInputDevice> inputDevices() override { return devices; }
    std::unique_ptr<AudioCapture> makeCapture() override;
};
