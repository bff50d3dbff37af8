// The Rez engine on a real sound server: speech with known pauses is played
// into the rig's virtual microphone while the engine records it.
#include "RezFixtures.h"
#include "Services/Rez/AudioDeviceService.h"
#include "Services/Rez/RezSTTService.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

using namespace RezFixtures;

class TestRezMicrophone : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void listsTheSoundServersInputs();
    void cutsFallInPausesAndTheTextKeepsItsOrder();
    void inputRemovedMidRecording();
    void firstAudioMayComeLate();

private:
    // Plays the file into the virtual microphone and returns when it is done.
    bool play(const QString &path);

    FakeCloudServer m_server;
    QTemporaryDir m_dir;
};

void TestRezMicrophone::initTestCase()
{
    QVERIFY2(qEnvironmentVariableIsSet("ORVEL_RIG_SOURCE"), "run through tests/rig/with-rig --audio");
    QVERIFY(m_server.start());
    m_server.exportEnvironment();
}

void TestRezMicrophone::init() { m_server.reset(); }

bool TestRezMicrophone::play(const QString &path)
{
    QProcess player;
    player.start(QStringLiteral("paplay"), {QStringLiteral("-d"), qEnvironmentVariable("ORVEL_RIG_SINK"), path});
    // Keep the event loop turning: the engine cuts on it while the audio plays.
    return QTest::qWaitFor([&] { return player.state() == QProcess::NotRunning; }, 120000)
        && player.exitCode() == 0;
}

void TestRezMicrophone::listsTheSoundServersInputs()
{
    const QList<AudioInputDevice> devices = AudioDeviceService::listInputDevices();
    const QString source = qEnvironmentVariable("ORVEL_RIG_SOURCE");
    auto it = std::find_if(devices.begin(), devices.end(), [&](const AudioInputDevice &d) { return d.id == source; });
    QVERIFY(it != devices.end());
    QVERIFY(it->isDefault);
    QVERIFY(!it->name.isEmpty());

    std::unique_ptr<AudioCapture> capture = AudioSystem::platform()->makeCapture();
    QVERIFY(AudioDeviceService::setInputDevice(*capture, source));
    QVERIFY(!AudioDeviceService::setInputDevice(*capture, QStringLiteral("no-such-source")));
    QCOMPARE(capture->inputFormat(), AudioFormat::speech());
}

void TestRezMicrophone::cutsFallInPausesAndTheTextKeepsItsOrder()
{
    QString error;
    const Utterance speech = speak(m_dir.path(), 24, 0.6, &error);
    QVERIFY2(!speech.samples.isEmpty(), qPrintable(error));

    // Each reply names the length of its segment; later segments answer
    // sooner, so results arrive out of order.
    auto served = std::make_shared<std::atomic<int>>(0);
    m_server.setHandler(groqRoute, [served](const RecordedRequest &request) {
        FakeReply reply = FakeReply::json(
            QStringLiteral(R"({"text":"len%1"})").arg(wavSamples(uploadedWav(request))).toUtf8());
        reply.delayMs = std::max(0, 1500 - 500 * served->fetch_add(1));
        return reply;
    });

    RezSTTService engine;
    std::atomic<int> levelCalls = 0;
    std::atomic<bool> heardSound = false;
    engine.onAudioLevels = [&](const QList<double> &levels) {
        ++levelCalls;
        if (levels.size() == 10 && *std::max_element(levels.begin(), levels.end()) > 0.1)
            heardSound = true;
    };
    engine.startStreaming(QStringLiteral("gsk-rig"), QString(), QStringLiteral("en"), QStringLiteral("default"));
    QCOMPARE(engine.error(), std::nullopt);
    QVERIFY(engine.isCapturing());
    // The sound server needs a moment before the first audio arrives; speak then.
    QTRY_VERIFY(engine.sampleCount() >= 1600);

    QVERIFY(play(speech.wavPath));
    QTest::qWait(300); // the key goes up a moment after the last word
    QString final;
    bool finished = false;
    qint64 recorded = 0;
    QByteArray wav;
    engine.finishStreaming(10, [&](const QString &text) {
        final = text;
        finished = true;
        // The stream's audio goes once the final text is delivered.
        recorded = engine.sampleCount();
        wav = engine.record().slice(0, recorded);
    });
    QTRY_VERIFY_WITH_TIMEOUT(finished, 20000);
    QVERIFY(levelCalls > 100);
    QVERIFY(heardSound);

    // Segments in slot order, by their lengths; together they are everything recorded.
    QList<qint64> lengths;
    for (const QString &word : final.split(QLatin1Char(' '))) {
        QVERIFY2(word.startsWith(QLatin1String("len")), qPrintable(final));
        lengths.append(word.mid(3).toLongLong());
    }
    QVERIFY2(lengths.size() >= 3, qPrintable(final));
    QCOMPARE(engine.sampleCount(), 0);
    QCOMPARE(std::accumulate(lengths.begin(), lengths.end(), qint64(0)), recorded);
    QList<qint64> uploaded;
    for (const RecordedRequest &request : m_server.requests(groqRoute))
        uploaded.append(wavSamples(uploadedWav(request)));
    QList<qint64> sortedLengths = lengths;
    std::sort(uploaded.begin(), uploaded.end());
    std::sort(sortedLengths.begin(), sortedLengths.end());
    QCOMPARE(uploaded, sortedLengths);

    // Line the recording up with the source by the first word, then every
    // cut must fall in one of the source's pauses.
    const qint64 offset = Utterance::onset(QByteArrayView(wav).sliced(44)) - Utterance::onset(speech.samples);
    QVERIFY(offset >= 0);
    qint64 cut = 0;
    for (qsizetype i = 0; i + 1 < lengths.size(); ++i) {
        cut += lengths.at(i);
        const qint64 inSource = cut - offset;
        const bool inPause = std::any_of(speech.pauses.begin(), speech.pauses.end(), [&](const auto &pause) {
            return pause.first <= inSource && inSource < pause.second;
        });
        QVERIFY2(inPause, qPrintable(QStringLiteral("cut at %1 s of the source").arg(double(inSource) / 16000)));
    }
}

// The virtual microphone is unloaded while recording; it comes back afterwards.
void TestRezMicrophone::inputRemovedMidRecording()
{
    m_server.setReply(groqRoute, FakeReply::json(R"({"text":"what was said before"})"));
    QString error;
    const Utterance speech = speak(m_dir.path(), 2, 0.3, &error);
    QVERIFY2(!speech.samples.isEmpty(), qPrintable(error));

    RezSTTService engine;
    engine.startStreaming(QStringLiteral("gsk-rig"), QString(), std::nullopt, QStringLiteral("default"));
    QVERIFY(engine.isCapturing());
    QVERIFY(play(speech.wavPath));

    const QString source = qEnvironmentVariable("ORVEL_RIG_SOURCE");
    const QString sink = qEnvironmentVariable("ORVEL_RIG_SINK");
    auto pactl = [](const QStringList &arguments) {
        QProcess process;
        process.start(QStringLiteral("pactl"), arguments);
        return process.waitForFinished() && process.exitCode() == 0;
    };
    auto restore = qScopeGuard([&] {
        pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
               QStringLiteral("source_name=") + source, QStringLiteral("master=") + sink + ".monitor"});
        pactl({QStringLiteral("set-default-source"), source});
    });
    QVERIFY(pactl({QStringLiteral("unload-module"), QStringLiteral("module-remap-source")}));

    QTRY_VERIFY_WITH_TIMEOUT(!engine.isCapturing(), 10000);
    QCOMPARE(engine.errorText(),
             QStringLiteral("The microphone was disconnected. The words recorded before that are kept."));
    QString final;
    engine.finishStreaming(10, [&](const QString &text) { final = text; });
    QTRY_COMPARE_WITH_TIMEOUT(final, QStringLiteral("what was said before"), 10000);
}

// Nothing plays into the virtual microphone, so the sound server hands over
// its first audio only after the idle sink's whole latency (about two
// seconds); from then on it comes every few tens of milliseconds. Such a
// start is not an input that went silent.
void TestRezMicrophone::firstAudioMayComeLate()
{
    RezSTTService engine;
    engine.startStreaming(QStringLiteral("gsk-rig"), QString(), std::nullopt, QStringLiteral("default"));
    QVERIFY(engine.isCapturing());
    QTRY_VERIFY_WITH_TIMEOUT(engine.sampleCount() >= 1600 || !engine.isCapturing(), 10000);
    QVERIFY2(engine.isCapturing(), qPrintable(engine.errorText()));
    // And it keeps coming: a second's worth more.
    const qint64 first = engine.sampleCount();
    QTRY_VERIFY_WITH_TIMEOUT(engine.sampleCount() >= first + 16000 || !engine.isCapturing(), 10000);
    QVERIFY2(engine.isCapturing(), qPrintable(engine.errorText()));
    engine.stopStreaming();
}

QTEST_GUILESS_MAIN(TestRezMicrophone)
#include "tst_RezMicrophone.moc"
