// The cutting rule of the Rez engine over synthetic audio: where a stream is
// cut while the key is held, and which stretches are sent.
#include "RezFixtures.h"
#include "Services/Rez/RezSTTService.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace RezFixtures;

// Drives the engine with a fake audio system and a local fake server, so that each expected cut is
// an exact sample index. The engine test pushes synthetic audio, runs tick() by hand, and compares
// where the segment start moved with what was uploaded. The other tests go straight to
// RezAudioRecord and the WAV writer, covering the pause search, the speech gate, slicing and the
// header. Audio is 16,000 samples a second, two bytes each.
class TestRezCutting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void cuttingRule_data();
    void cuttingRule();
    void pauseSearch_data();
    void pauseSearch();
    void speechGate_data();
    void speechGate();
    void sliceClampsAndWraps();
    void wavHeader();

private:
    FakeCloudServer m_server;
};

void TestRezCutting::initTestCase()
{
    // A failed check leaves this function at once, and QtTest then skips the test functions
    // instead of running them without a server.
    QVERIFY(m_server.start());
    m_server.exportEnvironment();
}

// QtTest runs this before each data row too, so the request counts compared below start afresh for
// every row.
void TestRezCutting::init() { m_server.reset(); }

// Feeds the pieces in buffers of 1,600 samples (each piece starts a buffer)
// and runs the cutting step every 4,800 samples (0.3 s), then once at the end.
void TestRezCutting::cuttingRule_data()
{
    QTest::addColumn<QString>("audio");
    QTest::addColumn<QList<qint64>>("cuts");
    QTest::addColumn<QList<qint64>>("sent"); // samples of each uploaded segment

    using L = QList<qint64>;
    QTest::newRow("under 8 s is never cut") << "S7.5s" << L{} << L{};
    QTest::newRow("pause of 4,799 samples is too short") << "S6s Q4799 S4s" << L{} << L{};
    // The pause covers samples 96,000 to 100,800, so its middle is 96,000 + 2,400 = 98,400.
    QTest::newRow("pause of 4,800 samples cuts at its middle") << "S6s Q4800 S4s" << L{98400} << L{98400};
    QTest::newRow("the later of two pauses wins") << "S5.5s Q0.5s S1s Q0.5s S3s" << L{116000} << L{116000};
    QTest::newRow("a pause in the first 5 s does not count") << "S2s Q0.5s S8s" << L{} << L{};
    // The quiet runs from 76,800 to 88,000, but the part before 80,000 (5 s) is ignored: (80,000 +
    // 88,000) / 2 = 84,000.
    QTest::newRow("a pause across 5 s counts from 5 s") << "S4.8s Q0.7s S5s" << L{84000} << L{84000};
    QTest::newRow("a murmur pause waits for 15 s") << "S6s M0.5s S12s" << L{100000} << L{100000};
    QTest::newRow("no pause: hard cut at 28 s") << "S30s" << L{447200} << L{447200};
    // The pause is still open when the first tick past 8 s comes, at 129,600 samples. It counts
    // from 80,000 to there, which puts the cut at 104,800. The segment start moves although
    // nothing is uploaded.
    QTest::newRow("ten seconds of silence are dropped") << "Q10s" << L{104800} << L{};
    // The limits are measured from the last cut, not from the start of the stream. At the tick at
    // 292,800 the second pause, begun at 288,000, has just reached 4,800 samples, so the cut falls
    // at 290,400.
    QTest::newRow("silence then speech: only the speech is sent")
        << "Q10s S8s Q0.5s S2s" << L{104800, 290400} << L{290400 - 104800};
}

void TestRezCutting::cuttingRule()
{
    QFETCH(QString, audio);
    QFETCH(QList<qint64>, cuts);
    QFETCH(QList<qint64>, sent);

    FakeAudioSystem system;
    RezSTTService engine(&system);
    engine.startStreaming(QStringLiteral("gsk-test"), QString(), std::nullopt, QStringLiteral("default"));
    QVERIFY(engine.isCapturing());

    QList<qint64> seen;
    // A cut shows as a moved segment start, whether or not the stretch before it was sent. This is
    // how dropped silence still appears in the list.
    auto tick = [&] {
        const qint64 before = engine.segmentStart();
        engine.tick();
        if (engine.segmentStart() != before)
            seen.append(engine.segmentStart());
    };
    qint64 fed = 0;
    qint64 nextTick = 4800;
    for (const QByteArray &piece : pieces(audio)) {
        // 3,200 bytes are 1,600 samples. The last buffer of a piece may be shorter, which keeps
        // odd lengths such as 4,799 exact.
        for (qsizetype at = 0; at < piece.size(); at += 3200) {
            const QByteArray chunk = piece.mid(at, 3200);
            system.capture->push(chunk);
            fed += chunk.size() / 2;
            if (fed >= nextTick) {
                tick();
                nextTick += 4800;
            }
        }
    }
    tick();

    QCOMPARE(seen, cuts);
    // Compared with the uploads rather than the cuts, since a silent stretch is cut off without
    // becoming a segment. The key is not released here, so the audio after the last cut is not
    // sent.
    QCOMPARE(engine.segmentCount(), sent.size());
    QVERIFY(m_server.waitForRequests(groqRoute, int(sent.size())));
    QList<qint64> uploaded;
    for (const RecordedRequest &request : m_server.requests(groqRoute))
        uploaded.append(wavSamples(uploadedWav(request)));
    QCOMPARE(uploaded, sent);
}

// Chunks given as "samples:rms" pairs.
void TestRezCutting::pauseSearch_data()
{
    QTest::addColumn<QString>("chunks");
    QTest::addColumn<qint64>("after");
    QTest::addColumn<float>("threshold");
    QTest::addColumn<qint64>("cut"); // -1: none

    QTest::newRow("quiet run of 4,800 in one chunk") << "1000:0.1 4800:0" << qint64(0) << 0.008f << qint64(3400);
    QTest::newRow("quiet run of 4,799") << "1000:0.1 4799:0" << qint64(0) << 0.008f << qint64(-1);
    // Five chunks make 5,120 quiet samples if the comparison let equality through, which is long
    // enough for a cut; the expected -1 pins a strict "below".
    QTest::newRow("rms exactly at the threshold is not quiet")
        << "1000:0.1 1024:0.008 1024:0.008 1024:0.008 1024:0.008 1024:0.008" << qint64(0) << 0.008f << qint64(-1);
    QTest::newRow("a run grows with each quiet chunk") << "1000:0.1 3000:0 3000:0" << qint64(0) << 0.008f
                                                       << qint64(4000);
    QTest::newRow("a later short run does not replace a long one")
        << "1000:0.1 5000:0 1000:0.1 2000:0 " << qint64(0) << 0.008f << qint64(3500);
    // Without the break the two runs would join to 6,001 samples and give a cut. A comparison with
    // NaN is false, so such a chunk cannot count as quiet.
    QTest::newRow("not a number closes a run") << "1000:0.1 3000:0 1:nan 3000:0" << qint64(0) << 0.008f
                                               << qint64(-1);
    QTest::newRow("chunks ending at `after` are skipped") << "1000:0.1 4000:0 2000:0" << qint64(5000) << 0.008f
                                                          << qint64(-1);
    // The run begins where the last skipped chunk ended, at 5,000, and reaches 9,800, hence 7,400.
    QTest::newRow("skipped chunks still give the run its start") << "1000:0.1 4000:0 4800:0" << qint64(5000)
                                                                 << 0.008f << qint64(7400);
}

void TestRezCutting::pauseSearch()
{
    QFETCH(QString, chunks);
    QFETCH(qint64, after);
    QFETCH(float, threshold);
    QFETCH(qint64, cut);

    RezAudioRecord record;
    for (const QString &chunk : chunks.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qint64 count = chunk.section(QLatin1Char(':'), 0, 0).toLongLong();
        const QString rmsText = chunk.section(QLatin1Char(':'), 1, 1);
        const float rms = rmsText == QLatin1String("nan") ? std::numeric_limits<float>::quiet_NaN()
                                                           : rmsText.toFloat();
        const QList<std::int16_t> samples(count, 0);
        // The third argument is the sum of squares, from which the record derives the rms. The
        // samples themselves are zeros, so loudness here comes from that sum alone.
        record.append(samples.constData(), count, rms * rms * float(count));
        if (count == 1024) // a power of two: the stored rms is exactly the row's
            QCOMPARE(record.energy().constLast().rms, rms);
    }
    const std::optional<qint64> found = record.pauseCut(after, threshold);
    QCOMPARE(found.value_or(-1), cut);
}

void TestRezCutting::speechGate_data()
{
    QTest::addColumn<float>("rms");
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to");
    QTest::addColumn<bool>("speech");

    // One silent chunk ending at 1024, then one of the row's rms ending at 2048.
    QTest::newRow("rms 0.01 is speech") << 0.01f << qint64(0) << qint64(2048) << true;
    QTest::newRow("just below 0.01 is not") << 0.0099f << qint64(0) << qint64(2048) << false;
    QTest::newRow("chunk ending at the start is outside") << 0.5f << qint64(2048) << qint64(3000) << false;
    QTest::newRow("chunk ending at the end is inside") << 0.5f << qint64(1024) << qint64(2048) << true;
    // A chunk belongs to the range its end falls in, with the start excluded and the end included.
    // Here the end, 2,048, is one past 2,047, so even a loud chunk is left out.
    QTest::newRow("chunk ending after the end is outside") << 0.5f << qint64(0) << qint64(2047) << false;
}

void TestRezCutting::speechGate()
{
    QFETCH(float, rms);
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    QFETCH(bool, speech);

    RezAudioRecord record;
    QVERIFY(!record.hasSpeech(0, 10)); // empty
    const QList<std::int16_t> samples(1024, 0);
    record.append(samples.constData(), 1024, 0);
    record.append(samples.constData(), 1024, rms * rms * 1024.0f);
    QCOMPARE(record.energy().constLast().rms, rms); // 1,024 samples keep the rms exact
    QCOMPARE(record.hasSpeech(from, to), speech);
}

void TestRezCutting::sliceClampsAndWraps()
{
    RezAudioRecord record;
    QList<std::int16_t> samples;
    for (int i = 0; i < 100; ++i)
        samples.append(std::int16_t(i * 100 - 5000));
    record.append(samples.constData(), samples.size(), 1);
    const QByteArrayView bytes(reinterpret_cast<const char *>(samples.constData()), samples.size() * 2);

    // The end is exclusive: samples 10 to 19 are bytes 20 to 39. The next checks pin the edges:
    // limits outside the record are clamped, and a reversed or wholly outside range gives a WAV
    // without samples.
    QCOMPARE(record.slice(10, 20), RezSTTService::wav(bytes.sliced(20, 20)));
    QCOMPARE(record.slice(-5, 1000), RezSTTService::wav(bytes));
    QCOMPARE(record.slice(50, 40), RezSTTService::wav({}));
    QCOMPARE(record.slice(500, 600), RezSTTService::wav({}));
}

void TestRezCutting::wavHeader()
{
    // Two little-endian samples, 1 and -1. With the 44-byte header the file has 48 bytes, and the
    // RIFF size field leaves out its first 8, giving 40.
    const QByteArray samples = QByteArray::fromHex("0100ffff");
    const QByteArray expected = QByteArray::fromHex("52494646"  // "RIFF"
                                                    "28000000"  // 36 + 4
                                                    "57415645666d7420" // "WAVEfmt "
                                                    "10000000"  // 16
                                                    "0100" "0100" // PCM, 1 channel
                                                    "803e0000"  // 16000
                                                    "007d0000"  // 32000
                                                    "0200" "1000" // 2 bytes per frame, 16 bits
                                                    "64617461"  // "data"
                                                    "04000000") // 4
        + samples;
    QCOMPARE(RezSTTService::wav(samples), expected);
}

QTEST_GUILESS_MAIN(TestRezCutting)
#include "tst_RezCutting.moc"
