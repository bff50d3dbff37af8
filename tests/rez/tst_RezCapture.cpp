// Opening the microphone for the Rez engine: the device choice, the start
// failures, conversion of whatever the input offers to 16 kHz mono 16-bit,
// the level bars, and an input that goes away mid-recording.
#include "RezFixtures.h"
#include "Services/Rez/AudioConverter.h"
#include "Services/Rez/AudioDeviceService.h"
#include "Services/Rez/MicrophoneCapture.h"
#include "Services/Rez/RezSTTService.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <numbers>

using namespace RezFixtures;
using SF = AudioFormat::SampleFormat;

namespace {

// A mono signal written in the given format, every channel carrying it.
QByteArray encode(const QList<float> &signal, const AudioFormat &format)
{
    QByteArray out;
    out.reserve(signal.size() * format.bytesPerFrame());
    for (float v : signal) {
        for (int c = 0; c < format.channelCount; ++c) {
            char bytes[4];
            switch (format.sampleFormat) {
            // Unsigned 8-bit audio has its silence at 128: 1.0 becomes 255 and -1.0 becomes 1.
            case SF::uint8: bytes[0] = char(quint8(std::lround(v * 127.0f) + 128)); break;
            case SF::int16: qToLittleEndian(qint16(std::lround(v * 32767.0f)), bytes); break;
            // Calculated in double because float cannot hold 2147483647; it would round up to
            // 2147483648, which does not fit into qint32.
            case SF::int32: qToLittleEndian(qint32(std::lround(double(v) * 2147483647.0)), bytes); break;
            case SF::float32: std::memcpy(bytes, &v, 4); break;
            case SF::unknown: break;
            }
            // The scratch array has room for the widest format; only the bytes this format uses
            // are appended, so 16-bit samples take 2 of the 4.
            out.append(bytes, format.bytesPerSample());
        }
    }
    return out;
}

QList<float> sine(int rate, double seconds, double rms, double frequency = 440)
{
    QList<float> out;
    const qsizetype count = qsizetype(rate * seconds);
    for (qsizetype i = 0; i < count; ++i)
        out.append(float(rms * std::numbers::sqrt2 * std::sin(2 * std::numbers::pi * frequency * double(i) / rate)));
    return out;
}

double rmsOf(const QByteArray &samples16)
{
    double sum = 0;
    const qsizetype n = samples16.size() / 2;
    for (qsizetype i = 0; i < n; ++i) {
        const double v = qFromLittleEndian<qint16>(samples16.constData() + 2 * i) / 32768.0;
        sum += v * v;
    }
    // Without samples the answer is 0 rather than a division by zero.
    return n ? std::sqrt(sum / double(n)) : 0;
}

// Collects the info lines logged while it lives.
class LogLines
{
public:
    // Qt's message handler is a plain function pointer, so the lambda cannot capture this and
    // reaches the list through a static pointer. Two of these alive at once would therefore share
    // the newer one's list. The message type is ignored, so warnings logged meanwhile are
    // collected as well, and nothing is passed on to the previous handler.
    LogLines()
    {
        s_lines = &m_lines;
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
            s_lines->append(text);
        });
    }
    // Puts the previous handler back, also when a failed QCOMPARE leaves the scope early;
    // otherwise later messages would be written to a list that no longer exists.
    ~LogLines() { qInstallMessageHandler(m_previous); }
    QStringList lines() const { return m_lines; }

private:
    static inline QStringList *s_lines = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous;
};

} // namespace

class TestRezCapture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void deviceList();
    void deviceSelection_data();
    void deviceSelection();
    void engineDeviceChoice_data();
    void engineDeviceChoice();

    void startFailures_data();
    void startFailures();
    void emptyGroqKeyLeavesNothingBehind();
    void warmsUpTheConnection();

    void convertsWhatTheInputOffers_data();
    void convertsWhatTheInputOffers();
    void conversionIsSeamlessAcrossBuffers_data();
    void conversionIsSeamlessAcrossBuffers();

    void levels_data();
    void levels();
    void levelsPerBuffer();

    void lostInputKeepsWhatWasRecorded();

private:
    // One server serves the whole run. Replies and recorded requests are state the tests share,
    // which is why init() resets it.
    FakeCloudServer m_server;
};

void TestRezCapture::initTestCase()
{
    // If this fails, QtTest runs none of the test functions, so no test goes on without a server.
    QVERIFY(m_server.start());
    m_server.exportEnvironment();
}

// QtTest calls this before each test function and again before each data row, so request counts
// start afresh for every row.
void TestRezCapture::init() { m_server.reset(); }

void TestRezCapture::deviceList()
{
    FakeAudioSystem system;
    // The list itself is passed through as the system gives it; the filtering of monitors shows in
    // hasAnyInputDevice() below.
    QCOMPARE(AudioDeviceService::listInputDevices(&system), system.devices);
    QVERIFY(AudioDeviceService::hasAnyInputDevice(&system));
    // The copy of an output is no microphone.
    system.devices = {{QStringLiteral("null.monitor"), QStringLiteral("Monitor of Null Output"), true}};
    QVERIFY(!AudioDeviceService::hasAnyInputDevice(&system));
    system.devices.clear();
    QVERIFY(!AudioDeviceService::hasAnyInputDevice(&system));
}

void TestRezCapture::deviceSelection_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("device"); // what the capture records from afterwards

    QTest::newRow("default") << "default" << true << "default";
    // An empty id means the default input and counts as success, unlike an id that is not in the
    // list.
    QTest::newRow("empty id") << "" << true << "default";
    QTest::newRow("a listed input") << "usb-mic" << true << "usb-mic";
    // A refused id must leave the capture on the device it had, here the fake's initial "default".
    QTest::newRow("an input that is gone") << "bluetooth-headset" << false << "default";
}

void TestRezCapture::deviceSelection()
{
    QFETCH(QString, id);
    QFETCH(bool, answer);
    QFETCH(QString, device);

    FakeAudioSystem system;
    // Declared after the system, and so destroyed before it: the destructor of the capture still
    // reads the system. The same order holds for the engines in the tests below.
    FakeCapture capture(&system);
    QCOMPARE(AudioDeviceService::setInputDevice(capture, id, &system), answer);
    QCOMPARE(capture.device(), device);
}

void TestRezCapture::engineDeviceChoice_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QStringList>("log");

    QTest::newRow("default") << "default" << "default" << QStringList{};
    QTest::newRow("chosen input") << "usb-mic" << "usb-mic" << QStringList{};
    // A missing input does not stop the recording: the engine logs one line and records from the
    // default.
    QTest::newRow("unavailable input") << "bluetooth-headset" << "default"
                                       << QStringList{"[RezSTT] Device 'bluetooth-headset' unavailable, "
                                                      "falling back to default"};
}

void TestRezCapture::engineDeviceChoice()
{
    QFETCH(QString, id);
    QFETCH(QString, device);
    QFETCH(QStringList, log);

    FakeAudioSystem system;
    RezSTTService engine(&system);
    {
        // The inner scope limits collection to the start itself. The comparison is exact, so one
        // extra line logged by startStreaming() would fail the row too.
        LogLines lines;
        engine.startStreaming(QStringLiteral("gsk"), QString(), std::nullopt, id);
        QCOMPARE(lines.lines(), log);
    }
    QVERIFY(engine.isCapturing());
    // The engine makes its capture through the system, and the fake registers itself there; this
    // is how the test gets at it.
    QCOMPARE(system.capture->device(), device);
    // Falling back is reported in the log only; the user-facing error stays unset.
    QCOMPARE(engine.error(), std::nullopt);
}

void TestRezCapture::startFailures_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("error");

    QTest::newRow("no input device at all") << "no devices" << AudioDeviceService::noMicrophoneText();
    QTest::newRow("only the monitor of an output") << "monitors" << AudioDeviceService::noMicrophoneText();
    // A default-constructed format stands for an input that offers nothing usable, and it gets the
    // same text as having no microphone.
    QTest::newRow("input without a usable format") << "no format" << AudioDeviceService::noMicrophoneText();
    // The exception thrown by setBufferHandler() must be caught by the engine and its text placed
    // inside the message.
    QTest::newRow("handler cannot be installed")
        << "throws" << "Audio input failed: the input node refused the tap. Check microphone settings.";
    QTest::newRow("input does not start") << "start fails"
                                          << "Failed to start audio: The microphone could not be opened.";
}

void TestRezCapture::startFailures()
{
    QFETCH(QString, failure);
    QFETCH(QString, error);

    FakeAudioSystem system;
    if (failure == QLatin1String("no devices"))
        system.devices.clear();
    else if (failure == QLatin1String("monitors"))
        system.devices = {{QStringLiteral("alsa_output.pci.analog-stereo.monitor"),
                           QStringLiteral("Monitor of Built-in Audio"), true}};
    else if (failure == QLatin1String("no format"))
        system.format = {};
    else if (failure == QLatin1String("throws"))
        system.throwOnInstall = true;
    else
        system.startFailure = QStringLiteral("The microphone could not be opened.");

    RezSTTService engine(&system);
    QList<std::optional<QString>> errors;
    engine.onError = [&](const std::optional<QString> &e) { errors.append(e); };
    const int generation = engine.generation();
    engine.startStreaming(QStringLiteral("gsk"), QString(), std::nullopt, QStringLiteral("default"));

    // Two reports in this order: a start first clears the error of the previous one, then
    // announces its own failure.
    QCOMPARE(errors, (QList<std::optional<QString>>{std::nullopt, error}));
    // The generation advances although the start failed, so a failed start still counts as a new
    // stream.
    QCOMPARE(engine.generation(), generation + 1);
    QVERIFY(!engine.isCapturing());
    // Either outcome is accepted: the capture was released, or it was never left running. In the
    // rows without a device it may not have been made at all.
    QVERIFY(!system.capture || !system.capture->isRunning());
    // No cutting step runs for a stream that did not start.
    system.capture = nullptr;
    // qWait() keeps the event loop turning, so a cutting timer left behind by the failed start
    // would get the chance to fire within these 400 ms.
    QTest::qWait(400);
    QCOMPARE(engine.segmentCount(), 0);

    // The next start works once the input does.
    system.devices = FakeAudioSystem().devices;
    // All four settings are restored whichever row ran, and the same engine is used again, so
    // leftovers of the failure would show up here.
    system.format = AudioFormat::speech();
    system.throwOnInstall = false;
    system.startFailure.clear();
    engine.startStreaming(QStringLiteral("gsk"), QString(), std::nullopt, QStringLiteral("default"));
    QVERIFY(engine.isCapturing());
    QCOMPARE(engine.error(), std::nullopt);
}

// A start refused for want of a key ends what came before it: nothing of
// the earlier stream (audio, segments, texts) is left for a finish to send.
void TestRezCapture::emptyGroqKeyLeavesNothingBehind()
{
    m_server.setReply(groqRoute, FakeReply::json(R"({"text":"earlier words"})"));
    FakeAudioSystem system;
    RezSTTService engine(&system);
    engine.startStreaming(QStringLiteral("gsk"), QString(), std::nullopt, QStringLiteral("default"));
    engine.addSegment(RezSTTService::wav(tone(4000, 0.1)));
    // Waits until the first segment's text is back, so that upload is over before the refused
    // start and the request count at the end is exact.
    QTRY_COMPARE(engine.liveTranscript(), QStringLiteral("earlier words"));
    // One more second of recorded audio that has not been sent: the part a later finish would
    // upload if the refused start did not drop it.
    system.capture->push(tone(16000, 0.1));

    QList<std::optional<QString>> errors;
    engine.onError = [&](const std::optional<QString> &e) { errors.append(e); };
    const int generation = engine.generation();
    engine.startStreaming(QString(), QString(), std::nullopt, QStringLiteral("default"));
    // A single report, without the clearing one that startFailures() sees first: the key is
    // checked before the old error would be cleared.
    QCOMPARE(errors, QList<std::optional<QString>>{QStringLiteral("Groq API key is empty")});
    QCOMPARE(engine.generation(), generation + 1);
    QCOMPARE(engine.liveTranscript(), QString());
    QCOMPARE(engine.sampleCount(), 0);
    QVERIFY(!engine.isCapturing());
    QCOMPARE(engine.segmentCount(), 0);
    QStringList completions;
    engine.finishStreaming(10, [&](const QString &text) { completions.append(text); });
    // Compared without waiting, so with nothing to send the completion must run inside
    // finishStreaming() itself, once and with an empty text.
    QCOMPARE(completions, QStringList{QString()});
    // The one request is the earlier segment; the second of audio pushed afterwards was not
    // uploaded.
    QCOMPARE(m_server.requestCount(groqRoute), 1);

    // A key of blanks is a key.
    engine.startStreaming(QStringLiteral("  "), QString(), std::nullopt, QStringLiteral("default"));
    QCOMPARE(engine.error(), std::nullopt);
    // Counted from before the refused start: that one added 1, this one adds the other.
    QCOMPARE(engine.generation(), generation + 2);
}

void TestRezCapture::warmsUpTheConnection()
{
    const QString route = QStringLiteral("GET /groq/openai/v1/models");
    FakeAudioSystem system;
    RezSTTService engine(&system);
    engine.startStreaming(QStringLiteral("gsk-warm"), QString(), std::nullopt, QStringLiteral("default"));
    // (Warm-ups of earlier tests may still arrive: count only this key's.)
    auto warmUps = [&] {
        const QList<RecordedRequest> requests = m_server.requests(route);
        return std::count_if(requests.begin(), requests.end(), [](const RecordedRequest &r) {
            // The key is used in no other test here, so it tells these warm-ups apart from
            // stragglers that arrive after the server was reset.
            return r.header("authorization") == "Bearer gsk-warm";
        });
    };
    // The request travels on its own, apart from startStreaming(), so the count has to be polled.
    QTRY_COMPARE(warmUps(), 1);
    // Also when the microphone then fails to open.
    system.devices.clear();
    // The total goes from 1 to 2: the warm-up does not depend on the microphone opening.
    engine.startStreaming(QStringLiteral("gsk-warm"), QString(), std::nullopt, QStringLiteral("default"));
    QTRY_COMPARE(warmUps(), 2);
}

void TestRezCapture::convertsWhatTheInputOffers_data()
{
    QTest::addColumn<AudioFormat>("format");
    QTest::addColumn<bool>("metered"); // level bars for this sample format

    QTest::newRow("16 kHz mono 16-bit as it is") << AudioFormat::speech() << true;
    QTest::newRow("48 kHz stereo float") << AudioFormat{48000, 2, SF::float32} << true;
    QTest::newRow("44.1 kHz mono 16-bit") << AudioFormat{44100, 1, SF::int16} << true;
    // 32-bit and 8-bit input is converted like the others but gets no level bars, hence the false.
    QTest::newRow("96 kHz stereo 32-bit") << AudioFormat{96000, 2, SF::int32} << false;
    QTest::newRow("8 kHz mono 8-bit") << AudioFormat{8000, 1, SF::uint8} << false;
}

void TestRezCapture::convertsWhatTheInputOffers()
{
    QFETCH(AudioFormat, format);
    QFETCH(bool, metered);

    FakeAudioSystem system;
    system.format = format;
    RezSTTService engine(&system);
    QList<QList<double>> levels;
    engine.onAudioLevels = [&](const QList<double> &l) { levels.append(l); };
    engine.startStreaming(QStringLiteral("gsk"), QString(), std::nullopt, QStringLiteral("default"));
    QVERIFY(engine.isCapturing());

    const QByteArray input = encode(sine(format.sampleRate, 2.0, 0.1), format);
    system.capture->push(input, 1024);
    // Two seconds must come out as 2 × 16000 samples whatever the input rate. Resampling may gain
    // or lose a sample at the ends, hence the margin of 2.
    QVERIFY(qAbs(engine.sampleCount() - 32000) <= 2);

    const QByteArray wav = engine.record().slice(1600, 30400); // leave out the joins
    // mid(44) skips the WAV header, which would otherwise be measured as sound. The level has to
    // survive both resampling and the mixing of channels, within 10 % of the 0.1 put in.
    QVERIFY2(qAbs(rmsOf(wav.mid(44)) - 0.1) < 0.01, qPrintable(QString::number(rmsOf(wav.mid(44)))));

    // One report per buffer, with the division rounded up for the last, shorter one: 48 kHz gives
    // 96000 frames, or 93 full buffers and a rest, so 94 reports. Formats that are not metered
    // report as often, but with zeros.
    QCOMPARE(levels.size(), (input.size() / format.bytesPerFrame() + 1023) / 1024);
    double sum = 0;
    for (const QList<double> &bars : std::as_const(levels)) {
        QCOMPARE(bars.size(), 10);
        for (double bar : bars)
            sum += bar;
    }
    // 3 × 0.1 on average (a bar sees only part of a period); nothing unmetered.
    const double mean = sum / double(levels.size() * 10);
    if (metered)
        QVERIFY2(qAbs(mean - 0.3) < 0.03, qPrintable(QString::number(mean)));
    else
        QCOMPARE(mean, 0.0);
}

void TestRezCapture::conversionIsSeamlessAcrossBuffers_data()
{
    QTest::addColumn<AudioFormat>("format");
    QTest::newRow("48 kHz stereo float") << AudioFormat{48000, 2, SF::float32};
    QTest::newRow("44.1 kHz mono 16-bit") << AudioFormat{44100, 1, SF::int16};
    QTest::newRow("8 kHz mono 8-bit") << AudioFormat{8000, 1, SF::uint8};
}

// The same audio converted in one buffer and in many odd-sized ones gives
// the same samples.
void TestRezCapture::conversionIsSeamlessAcrossBuffers()
{
    QFETCH(AudioFormat, format);
    // Half a second comes to 8000 output samples for the three formats: 24000 frames at 48 kHz,
    // 22050 at 44.1 kHz and 4000 at 8 kHz.
    const QByteArray input = encode(sine(format.sampleRate, 0.5, 0.2, 1000), format);
    const qsizetype frames = input.size() / format.bytesPerFrame();

    // Each run gets a new converter that lives across all its buffers, so whatever it carries from
    // one buffer to the next is part of the test, and nothing leaks from one run into another.
    auto convert = [&](qsizetype step) {
        AudioConverter converter(format);
        QList<std::int16_t> out;
        for (qsizetype at = 0; at < frames; at += step) {
            const AudioBuffer buffer{input.constData() + at * format.bytesPerFrame(), std::min(step, frames - at),
                                     format};
            // Room for the most this buffer can yield, then cut to what convert() returned. That
            // can be nothing: at 48 kHz three input frames make one output sample, so most
            // single-frame buffers give none.
            QList<std::int16_t> part(AudioConverter::outputCapacity(buffer));
            part.resize(converter.convert(buffer, part.data(), part.size()));
            out += part;
        }
        return out;
    };
    const QList<std::int16_t> whole = convert(frames);
    // 997 divides none of the frame counts, so buffer edges fall at shifting places in the
    // resampling ratio; 24000 frames make 24 buffers and a rest of 72.
    QCOMPARE(convert(997), whole);
    // One frame at a time is the hardest case, as each output sample that needs more than one
    // input frame depends on what was carried over.
    QCOMPARE(convert(1), whole);
    QVERIFY(qAbs(whole.size() - frames * 16000 / format.sampleRate) <= 2);
}

void TestRezCapture::levels_data()
{
    QTest::addColumn<AudioFormat>("format");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QList<double>>("bars"); // four bars

    const AudioFormat int16{16000, 1, SF::int16};
    const AudioFormat float32{16000, 1, SF::float32};
    const AudioFormat stereo{16000, 2, SF::int16};
    // Copies the values in the machine's own byte order, two bytes each.
    auto int16s = [](const QList<qint16> &values) {
        QByteArray out;
        for (qint16 v : values)
            out.append(reinterpret_cast<const char *>(&v), 2);
        return out;
    };
    auto floats = [](const QList<float> &values) {
        return QByteArray(reinterpret_cast<const char *>(values.constData()), values.size() * 4);
    };
    using D = QList<double>;
    // Three frames cannot fill four bars, so even full-scale input gives zeros, and still four of
    // them.
    QTest::newRow("fewer frames than bars") << int16 << int16s({32767, 32767, 32767}) << D{0, 0, 0, 0};
    // Eight frames make two per bar. The first pair is at full scale, and 3 × 1 is capped at 1.
    // The third is at 3277 / 32768 = 0.1 and gives 0.3; its opposite signs must not cancel out.
    QTest::newRow("16-bit full scale is capped at 1")
        << int16 << int16s({32767, -32767, 0, 0, 3277, -3277, 0, 0}) << D{1, 0, 0.3, 0};
    // Float samples need no scaling: 3 × 0.1 = 0.3 and 3 × 0.2 = 0.6, while 3 × 0.5 = 1.5 is
    // capped at 1.
    QTest::newRow("float as it is") << float32 << floats({0.1f, -0.1f, 0.2f, 0.2f, 0, 0, 0.5f, -0.5f})
                                    << D{0.3, 0.6, 0, 1};
    // Four stereo frames, one per bar. Channel 1 is at full scale throughout; if it were mixed in,
    // the last two bars would not be 0.
    QTest::newRow("channel 0 only") << stereo << int16s({3277, 32767, -3277, 32767, 0, 32767, 0, 32767})
                                    << D{0.3, 0.3, 0, 0};
    // 11 frames over 4 bars is 2 each, rounded down; the three loud ones at the end belong to no
    // bar.
    QTest::newRow("frames past the last bar are not measured")
        << int16 << int16s({0, 0, 0, 0, 0, 0, 0, 0, 32767, 32767, 32767}) << D{0, 0, 0, 0};
    // 32 bytes are 8 frames, enough for four bars, and they are loud, so the zeros come from the
    // format and not from a lack of frames.
    QTest::newRow("32-bit samples are not metered")
        << AudioFormat{16000, 1, SF::int32} << QByteArray(32, '\x7f') << D{0, 0, 0, 0};
}

void TestRezCapture::levels()
{
    QFETCH(AudioFormat, format);
    QFETCH(QByteArray, data);
    QFETCH(QList<double>, bars);

    const QList<double> levels = MicrophoneCapture::computeLevels(
        AudioBuffer{data.constData(), data.size() / format.bytesPerFrame(), format}, 4);
    QCOMPARE(levels.size(), bars.size());
    for (int i = 0; i < bars.size(); ++i)
        QVERIFY2(qAbs(levels[i] - bars[i]) < 0.001, qPrintable(QStringLiteral("bar %1: %2").arg(i).arg(levels[i])));
}

void TestRezCapture::levelsPerBuffer()
{
    FakeAudioSystem system;
    RezSTTService engine(&system);
    QList<QList<double>> levels;
    engine.onAudioLevels = [&](const QList<double> &l) { levels.append(l); };
    engine.startStreaming(QStringLiteral("gsk"), QString(), std::nullopt, QStringLiteral("default"));
    system.capture->push(tone(16000, 0.1), 1600);
    // 16000 frames in buffers of 1600 give ten reports, and they have arrived by the time push()
    // returns.
    QCOMPARE(levels.size(), 10);
    system.capture->push(tone(5, 0.1), 5); // fewer frames than bars
    QCOMPARE(levels.size(), 11);
    // A buffer too short for ten bars still produces a report, made of ten zeros.
    QCOMPARE(levels.constLast(), QList<double>(10, 0.0));
}

void TestRezCapture::lostInputKeepsWhatWasRecorded()
{
    m_server.setReply(groqRoute, FakeReply::json(R"({"text":"before the cable came out"})"));
    FakeAudioSystem system;
    RezSTTService engine(&system);
    QList<std::optional<QString>> errors;
    engine.onError = [&](const std::optional<QString> &e) { errors.append(e); };
    engine.startStreaming(QStringLiteral("gsk"), QString(), std::nullopt, QStringLiteral("default"));
    system.capture->push(tone(16000, 0.1));

    const QString reason = QStringLiteral("The microphone stopped sending audio; it may have been disconnected.");
    // Besides hiding the line, ignoreMessage() fails the test if it is never logged, so this also
    // checks the log text.
    QTest::ignoreMessage(QtInfoMsg, qPrintable(QStringLiteral("[RezSTT] Audio input lost: ") + reason));
    system.capture->fail(reason);
    // Polled, since the engine need not have stopped the capture by the time fail() returns.
    QTRY_VERIFY(!engine.isCapturing());
    QCOMPARE(engine.error(), reason + QStringLiteral(" The words recorded before that are kept."));
    // The first report is the clearing one from the start, the second the loss; losing the input
    // must not be reported twice.
    QCOMPARE(errors.size(), 2);

    QString final;
    // Finishing works although the capture has already ended: the audio gathered before the loss
    // is what gets sent.
    engine.finishStreaming(10, [&](const QString &text) { final = text; });
    QTRY_COMPARE(final, QStringLiteral("before the cable came out"));
    // The full second pushed before the loss arrives, not a sample less: stopping the input must
    // not cut off its tail.
    QCOMPARE(wavSamples(uploadedWav(m_server.requests(groqRoute).constFirst())), 16000);
}

QTEST_GUILESS_MAIN(TestRezCapture)
#include "tst_RezCapture.moc"
