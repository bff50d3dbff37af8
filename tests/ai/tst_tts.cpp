// Spoken feedback against the fake cloud, with real MPEG decoding and a fake
// sound output.

#include "AiTestSupport.h"
#include "FakeCloudServer.h"
#include "Services/AI/ElevenLabsAccount.h"
#include "Services/AI/VocraTTSService.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// One server serves all the tests, while init gives each of them a new fixture and a new service,
// so stored settings and keys do not carry over from one test to the next.
class TestTTS : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void offMeansSilenceAndNoRequest();
    void neverStoredMeansOn();
    void requestShape();
    void voiceChoice_data();
    void voiceChoice();
    void failures_data();
    void failures();
    void missingKey_data();
    void missingKey();
    void inMemoryKeyWhenTheKeychainIsAway();
    void secondPhraseStopsTheFirst();
    void refusedOutputLeavesThePlaybackAlone();
    void decodedSpeechIsCapped();

private:
    // An empty error means success, but it is also the value before any completion has run; calls
    // tells the two apart.
    struct Spoken {
        std::optional<QString> error;
        int calls = 0;
    };
    // Speaks and waits for the completion; the completion count tells that it ran once.
    Spoken speak(const QString &text, const std::optional<QString> &voice = std::nullopt);
    // Gives the key, method and path, under which the server is told its reply and its recorded
    // requests are looked up.
    QString streamRoute(const QString &encodedVoice) const
    {
        return QStringLiteral("POST /elevenlabs/v1/text-to-speech/%1/stream").arg(encodedVoice);
    }

    FakeCloudServer m_server;
    QByteArray m_speech;
    std::unique_ptr<StateFixture> m_fixture;
    FakeSpeechOutput m_output;
    // Declared last and so destroyed first, because it holds pointers to the secrets in the
    // fixture and to the sound output.
    std::unique_ptr<VocraTTSService> m_tts;
};

namespace {
// The expected log lines below repeat this id as plain text, so a new default has to be entered
// there as well.
const QString kDefaultVoice = QStringLiteral("EXAVITQu4vr4xnSDxMaL");
}

TestTTS::Spoken TestTTS::speak(const QString &text, const std::optional<QString> &voice)
{
    // A plain event loop: the decoder feeds itself through many event-loop
    // turns, which the sleeping waits of QtTest would slow down.
    auto spoken = std::make_shared<Spoken>();
    QEventLoop loop;
    m_tts->speak(text, voice, [spoken, &loop](const std::optional<QString> &error) {
        spoken->error = error;
        ++spoken->calls;
        loop.quit();
    });
    // The completion can run inside speak itself, as it does when feedback is turned off. The quit
    // then comes before exec and is lost, and the loop would wait for the 20 s timer.
    if (spoken->calls == 0) {
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Gives a second, unwanted completion time to arrive and be counted.
    QTest::qWait(20);
    return *spoken;
}

// QtTest runs none of the tests if a check fails here, so they can rely on the server and on
// m_speech.
void TestTTS::initTestCase()
{
    QVERIFY(m_server.start());
    m_server.exportEnvironment();
    // ORVEL_SOURCE_DIR has to be a string literal defined by the build, since it is joined to the
    // path at compile time.
    QFile file(QStringLiteral(ORVEL_SOURCE_DIR "/tests/fakes/speech.mp3"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    m_speech = file.readAll();
}

void TestTTS::init()
{
    m_server.reset();
    m_output.started.clear();
    m_output.refuseWith.clear();
    m_fixture = std::make_unique<StateFixture>();
    // The blanks and the line break around the key are deliberate: requestShape expects the header
    // to hold just "el-key".
    m_fixture->secrets.items.insert(QStringLiteral("elevenLabsKey"), QStringLiteral("  el-key\n"));
    m_tts = std::make_unique<VocraTTSService>(m_fixture->make(), &m_fixture->secrets, &m_output);
}

void TestTTS::cleanup()
{
    // The service goes first, since it still points into the fixture's secrets.
    m_tts.reset();
    m_fixture.reset();
}

void TestTTS::offMeansSilenceAndNoRequest()
{
    m_fixture->state->setTtsEnabled(false);
    std::optional<QString> error;
    int calls = 0;
    // Calls the service directly and not through the helper, to see that the completion has
    // already run when speak returns.
    m_tts->speak(QStringLiteral("Done"), std::nullopt, [&](const std::optional<QString> &e) {
        error = e;
        ++calls;
    });
    QCOMPARE(calls, 1); // before speak returned
    QCOMPARE(error, QStringLiteral("Voice feedback is turned off"));
    // Leaves time for a late request or a second completion to show up.
    QTest::qWait(100);
    QCOMPARE(calls, 1);
    QCOMPARE(m_server.requests().size(), 0);
    QVERIFY(m_output.started.isEmpty());
}

void TestTTS::neverStoredMeansOn()
{
    // Makes sure that the default is being tested and not a value left by the fixture.
    QVERIFY(!m_fixture->settings->contains(QStringLiteral("ttsEnabled")));
    const Spoken spoken = speak(QStringLiteral("Done"));
    QCOMPARE(spoken.calls, 1);
    QCOMPARE(spoken.error, std::nullopt);
    QCOMPARE(m_output.started.size(), 1);
    // Samples and a valid format mean that the reply was really decoded before the output was
    // started.
    QVERIFY(!m_output.started.first()->pcm.isEmpty());
    QVERIFY(m_output.started.first()->format.isValid());
    QCOMPARE(m_tts->currentPlayback(), m_output.started.first().data());
}

void TestTTS::requestShape()
{
    LogCapture log("orvel.ai");
    QVERIFY(!speak(QStringLiteral("Mode switched to \"dictation\"")).error);
    const QList<RecordedRequest> sent = m_server.requests(streamRoute(kDefaultVoice));
    QCOMPARE(sent.size(), 1);
    const RecordedRequest &r = sent.first();
    QCOMPARE(r.header("xi-api-key"), QByteArray("el-key"));
    QCOMPARE(r.header("content-type"), QByteArray("application/json"));
    QCOMPARE(r.header("accept"), QByteArray("audio/mpeg"));
    const QJsonObject body = QJsonDocument::fromJson(r.body).object();
    // The whole object is compared, so an added field fails as much as a missing one. The quotes
    // in the phrase show that the text is escaped properly as JSON.
    QCOMPARE(body, (QJsonObject{
                       {"text", "Mode switched to \"dictation\""},
                       {"model_id", "eleven_flash_v2_5"},
                       {"voice_settings", QJsonObject{{"stability", 0.5}, {"similarity_boost", 0.75}}},
                   }));
    QVERIFY(log.contains(QStringLiteral("[TTS] Playing (EXAVITQu4vr4xnSDxMaL): Mode switched to \"dictation\"")));
}

void TestTTS::voiceChoice_data()
{
    QTest::addColumn<QString>("stored");   // empty: never chosen
    // A QVariant keeps three cases apart: no voice given, an empty voice given, and a real one.
    // QVariant() is invalid, whereas QVariant(QString()) is valid and passes an empty id on.
    QTest::addColumn<QVariant>("given");    // invalid: not given
    QTest::addColumn<QString>("encoded");  // the path segment sent, empty when nothing may be sent

    QTest::newRow("default") << "" << QVariant() << kDefaultVoice;
    QTest::newRow("stored") << "JBFqnCBsd6RMkjVDRZzb" << QVariant() << "JBFqnCBsd6RMkjVDRZzb";
    QTest::newRow("explicit wins") << "JBFqnCBsd6RMkjVDRZzb" << QVariant(QStringLiteral("SAz9YHcvj6GT2YYXdXww"))
                                   << "SAz9YHcvj6GT2YYXdXww";
    // Unencoded, the slashes would leave the speech route, the question mark would start a query
    // and the # a fragment. As %2F, %3F and %23 they remain part of one path segment.
    QTest::newRow("path characters stay inside the segment")
        << "../../v1/voices?x=1#y" << QVariant() << "..%2F..%2Fv1%2Fvoices%3Fx%3D1%23y";
    // Encoding cannot help here, because dots are ordinary characters in a URL and the segment
    // would still mean the parent folder. The id is refused before anything is sent.
    QTest::newRow("dot segment") << "" << QVariant(QStringLiteral("..")) << "";
    // An empty id given by the caller is an error and does not fall back to the stored or default
    // voice.
    QTest::newRow("empty id") << "" << QVariant(QString()) << "";
}

void TestTTS::voiceChoice()
{
    QFETCH(QString, stored);
    QFETCH(QVariant, given);
    QFETCH(QString, encoded);
    if (!stored.isEmpty())
        m_fixture->state->setSelectedTTSVoice(stored);

    const Spoken spoken = speak(QStringLiteral("Hi"), given.isValid() ? std::optional(given.toString()) : std::nullopt);
    QCOMPARE(spoken.calls, 1);
    if (encoded.isEmpty()) {
        QCOMPARE(spoken.error, QStringLiteral("Invalid voice URL"));
        QCOMPARE(m_server.requests().size(), 0);
        return;
    }
    QCOMPARE(spoken.error, std::nullopt);
    // Repeats the order the service must follow: the given voice, then the stored one, then the
    // default.
    const QString voice = given.isValid() ? given.toString() : (stored.isEmpty() ? kDefaultVoice : stored);
    // The encoding is checked on the URL itself, as it can no longer be seen in the recorded
    // request.
    QVERIFY(VocraTTSService::streamUrl(voice).path(QUrl::FullyEncoded)
                .endsWith(QStringLiteral("/elevenlabs/v1/text-to-speech/") + encoded + QStringLiteral("/stream")));
    // The fake shows the path decoded: one request, on the speech route.
    const QList<RecordedRequest> sent = m_server.requests();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().path, QStringLiteral("/elevenlabs/v1/text-to-speech/") + voice + QStringLiteral("/stream"));
}

// For a refused request the error is taken from detail.message, or from detail if that is a plain
// text; any other body leaves just "HTTP" and the status. These failures have a log line of their
// own that names the voice.
void TestTTS::failures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("what"); // "", "delay" or "drop"
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("logLine"); // empty: the error line

    QTest::newRow("401 with a detail message")
        << 401 << QByteArray(R"({"detail":{"status":"invalid_api_key","message":"Invalid API key"}})") << ""
        << "Invalid API key" << QString::fromUtf8("[TTS] HTTP 401 voice=EXAVITQu4vr4xnSDxMaL — Invalid API key");
    QTest::newRow("422 with a detail text") << 422 << QByteArray(R"({"detail":"Text too long"})") << ""
                                            << "Text too long"
                                            << QString::fromUtf8("[TTS] HTTP 422 voice=EXAVITQu4vr4xnSDxMaL — Text too long");
    QTest::newRow("500 with HTML") << 500 << QByteArray("<html>oops</html>") << "" << "HTTP 500"
                                   << QString::fromUtf8("[TTS] HTTP 500 voice=EXAVITQu4vr4xnSDxMaL — HTTP 500");
    QTest::newRow("429 detail of another kind") << 429 << QByteArray(R"({"detail":{"code":7}})") << "" << "HTTP 429"
                                                << QString::fromUtf8("[TTS] HTTP 429 voice=EXAVITQu4vr4xnSDxMaL — HTTP 429");
    QTest::newRow("empty audio") << 200 << QByteArray() << "" << "Empty audio response" << "[TTS] Empty response";
    QTest::newRow("time-out") << 200 << QByteArray("late") << "delay" << "The request timed out." << "";
    QTest::newRow("dropped connection") << 200 << QByteArray() << "drop" << "Connection closed" << "";
    // One byte over the limit is enough to give up the reply, although its status is 200.
    QTest::newRow("reply far too large") << 200 << QByteArray(VocraTTSService::kMaxAudioBytes + 1, '\x01') << ""
                                         << "The reply was larger than 16 MB and was not read." << "";
}

void TestTTS::failures()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, what);
    QFETCH(QString, error);
    QFETCH(QString, logLine);

    FakeReply reply = FakeReply::json(body, status);
    // The delay of 5000 ms is far longer than the 400 ms time-out set below, so the time-out comes
    // first even on a slow machine.
    reply.delayMs = what == QLatin1String("delay") ? 5000 : 0;
    reply.closeWithoutReply = what == QLatin1String("drop");
    m_server.setReply(streamRoute(kDefaultVoice), reply);
    // Only the late reply should meet the time-out; a 16 MB body may take a while on a busy machine.
    m_tts->setTimeout(std::chrono::milliseconds(what == QLatin1String("delay") ? 400 : 20000));

    LogCapture log("orvel.ai");
    const Spoken spoken = speak(QStringLiteral("Done"));
    QCOMPARE(spoken.calls, 1);
    QCOMPARE(spoken.error, error);
    // Compares all the captured lines, so a failure must be logged exactly once.
    QCOMPARE(log.lines(), QStringList{logLine.isEmpty() ? QStringLiteral("[TTS] Error: ") + error : logLine});
    QVERIFY(m_output.started.isEmpty());
}

void TestTTS::missingKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("none") << QString();
    QTest::newRow("blank") << QStringLiteral(" \t\n ");
}

void TestTTS::missingKey()
{
    QFETCH(QString, key);
    // init has stored a working key, which must go first. The null string of the first row then
    // leaves no entry at all, while the second row stores a key made of blanks; both must give the
    // same error.
    m_fixture->secrets.items.remove(QStringLiteral("elevenLabsKey"));
    if (!key.isNull())
        m_fixture->secrets.items.insert(QStringLiteral("elevenLabsKey"), key);
    LogCapture log("orvel.ai");
    const Spoken spoken = speak(QStringLiteral("Done"));
    QCOMPARE(spoken.calls, 1);
    QCOMPARE(spoken.error, ElevenLabsAccount::missingKeyText());
    QCOMPARE(m_server.requests().size(), 0);
    // A missing key is reported to the caller only and leaves nothing in the log.
    QVERIFY(log.lines().isEmpty());
}

void TestTTS::inMemoryKeyWhenTheKeychainIsAway()
{
    // The stored "el-key" is still there but cannot be read, so a header with "memory-key" shows
    // that the value held by the state was used.
    m_fixture->secrets.readStatus = SecretStore::Status::unavailable;
    m_fixture->state->setElevenLabsKey(QStringLiteral("memory-key"));
    QCOMPARE(speak(QStringLiteral("Done")).error, std::nullopt);
    QCOMPARE(m_server.requests().first().header("xi-api-key"), QByteArray("memory-key"));
}

// The completion comes once playback has started, not when it ends, which is why the first phrase
// is still playing when the second is spoken.
void TestTTS::secondPhraseStopsTheFirst()
{
    QVERIFY(!speak(QStringLiteral("First")).error);
    QCOMPARE(m_output.started.size(), 1);
    QPointer<FakePlayback> first = m_output.started.at(0);
    QVERIFY(!first->stopped);

    QVERIFY(!speak(QStringLiteral("Second")).error);
    QCOMPARE(m_output.started.size(), 2);
    QPointer<FakePlayback> second = m_output.started.at(1);
    // The service may delete the replaced playback; the QPointer is then null, which counts as
    // stopped.
    QVERIFY(!first || first->stopped);
    QVERIFY(!second->stopped);
    QCOMPARE(m_tts->currentPlayback(), second.data());

    if (first)
        first->finish(); // a replaced playback's end changes nothing
    QCOMPARE(m_tts->currentPlayback(), second.data());
    // The end of the current playback, unlike that of a replaced one, clears currentPlayback.
    second->finish();
    QCOMPARE(m_tts->currentPlayback(), nullptr);
}

// The old playback may be stopped only after the output has accepted the new one. With the
// opposite order a refused second phrase would also silence the first.
void TestTTS::refusedOutputLeavesThePlaybackAlone()
{
    QVERIFY(!speak(QStringLiteral("First")).error);
    QPointer<FakePlayback> first = m_output.started.at(0);
    m_output.refuseWith = QStringLiteral("No audio output device is available.");
    LogCapture log("orvel.ai");
    QCOMPARE(speak(QStringLiteral("Second")).error, QStringLiteral("No audio output device is available."));
    QVERIFY(log.contains(QStringLiteral("[TTS] Error: No audio output device is available.")));
    QVERIFY(first && !first->stopped);
    QCOMPARE(m_tts->currentPlayback(), first.data());
}

void TestTTS::decodedSpeechIsCapped()
{
    // Hundreds of copies of a short phrase: minutes of audio from a small
    // reply, more than any spoken phrase needs.
    FakeReply reply;
    reply.body = m_speech.repeated(600);
    reply.contentType = "audio/mpeg";
    m_server.setReply(streamRoute(kDefaultVoice), reply);
    m_tts->setTimeout(std::chrono::milliseconds(20000));

    LogCapture log("orvel.ai");
    const Spoken spoken = speak(QStringLiteral("Done"));
    // Speech that is too long is shortened and still played; it is not an error.
    QCOMPARE(spoken.error, std::nullopt);
    QCOMPARE(m_output.started.size(), 1);
    const FakePlayback *playback = m_output.started.first();
    // bytesForDuration takes microseconds, so this is 180 s. For 16-bit mono at 44100 Hz, for
    // example, it would be 44100 * 2 * 180 = 15,876,000 bytes.
    const qsizetype cap = playback->format.bytesForDuration(qint64(180) * 1000000);
    QVERIFY2(playback->pcm.size() <= cap, qPrintable(QString::number(playback->pcm.size())));
    // The lower bound shows that the beginning was kept and played, and that the reply was indeed
    // long enough to meet the cap.
    QVERIFY(playback->pcm.size() > cap / 2);
    QVERIFY(log.lines().contains(QStringLiteral("[TTS] The audio reply is longer than 3 minutes; the rest is dropped")));
}

QTEST_GUILESS_MAIN(TestTTS)
#include "tst_tts.moc"
