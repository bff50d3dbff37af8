// The transcription facade: what it takes from the shared state at each
// start, what it passes on from its engine, and its error text.
#include "FakeSecretStore.h"
#include "Models/AppState.h"
#include "RezFixtures.h"
#include "Services/Rez/AudioDeviceService.h"
#include "Services/Rez/RezSTTService.h"
#include "Services/Rez/TranscriptionService.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace RezFixtures;

// Drives a real `TranscriptionService` between two fakes: an audio system whose capture the tests
// push tones into, and a cloud server that records uploads and sends scripted replies. A test
// normally starts the facade from `m_state`, pushes samples, finishes, and then spins the event
// loop until the completion callback has run. The server is started once and reset before each
// test, while settings, state and audio are rebuilt. Facades are locals of the test functions, so
// they are gone before `init` replaces the audio system they point to.
class TestTranscriptionService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void startsWithTheStateOfTheMoment_data();
    void startsWithTheStateOfTheMoment();
    void emptyKeyErrorUntilTheNextStart();
    void segmentFailuresReachTheError();
    void passesResultsOn();
    void replacedCallbackTakesTheNextUpdate();
    void releasedFacadeHearsNothing();

private:
    // Records speech into the facade's engine and finishes; returns the final text.
    QString dictate(TranscriptionService &facade, qint64 samples);

    FakeCloudServer m_server;
    QTemporaryDir m_dir;
    // Handed to `m_state` as a raw pointer, so it has to outlive that object; `cleanup` releases
    // the two in that order.
    std::unique_ptr<QSettings> m_settings;
    // Shared by the states of all tests, unlike the settings, which is why `init` sets both keys
    // again each time.
    FakeSecretStore m_secrets;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<FakeAudioSystem> m_audio;
};

void TestTranscriptionService::initTestCase()
{
    QVERIFY(m_server.start());
    m_server.exportEnvironment();
}

// Runs before each data row as well as each plain test. The baseline is a Groq key, no ElevenLabs
// key, English and the default input, so a test sets only what it varies.
void TestTranscriptionService::init()
{
    m_server.reset();
    m_audio = std::make_unique<FakeAudioSystem>();
    m_settings = std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("Orvel.conf")), QSettings::IniFormat);
    m_state = std::make_unique<AppState>(m_settings.get(), &m_secrets);
    m_state->setGroqKey(QStringLiteral("gsk-state"));
    m_state->setElevenLabsKey(QString());
    m_state->setLanguage(TranscriptionLanguage::english);
    m_state->setSelectedAudioDevice(QStringLiteral("default"));
}

void TestTranscriptionService::cleanup()
{
    m_state.reset();
    // The directory lasts for the whole run and the file name is the same each time, so the values
    // are cleared here to keep them from reaching the next test.
    m_settings->clear();
    m_settings.reset();
}

QString TestTranscriptionService::dictate(TranscriptionService &facade, qint64 samples)
{
    facade.startStreaming(*m_state);
    // A start that opened no capture skips the push, and the caller then judges the result by the
    // returned text.
    if (m_audio->capture)
        m_audio->capture->push(tone(samples, 0.1));
    // An empty string is a valid result, as when the upload is refused, so a marker text shows
    // that the callback has not run yet.
    QString final = QStringLiteral("(none)");
    facade.finishStreaming(10, [&](const QString &text) { final = text; });
    if (!QTest::qWaitFor([&] { return final != QLatin1String("(none)"); }, 10000))
        return QStringLiteral("(timed out)");
    return final;
}

// Only the German row has an ElevenLabs key, and it alone expects the fallback. The last row
// varies the input device.
void TestTranscriptionService::startsWithTheStateOfTheMoment_data()
{
    QTest::addColumn<TranscriptionLanguage>("language");
    QTest::addColumn<QString>("elevenLabsKey");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("languageField"); // empty: none sent
    QTest::addColumn<bool>("fellBack");

    QTest::newRow("automatic language: no code") << TranscriptionLanguage::auto_ << "" << "default" << "" << false;
    QTest::newRow("French") << TranscriptionLanguage::french << "" << "default" << "fr" << false;
    QTest::newRow("ElevenLabs key: fallback") << TranscriptionLanguage::german << "xi-state" << "default" << "de"
                                              << true;
    QTest::newRow("chosen input") << TranscriptionLanguage::english << "" << "usb-mic" << "en" << false;
}

void TestTranscriptionService::startsWithTheStateOfTheMoment()
{
    QFETCH(TranscriptionLanguage, language);
    QFETCH(QString, elevenLabsKey);
    QFETCH(QString, device);
    QFETCH(QString, languageField);
    QFETCH(bool, fellBack);

    // Groq fails in all rows, so the final text depends on the second key alone: "from the
    // fallback" with one, empty without.
    m_server.setReply(groqRoute, FakeReply::json(R"({"error":"down"})", 503));
    m_server.setReply(elevenRoute, FakeReply::json(R"({"text":"from the fallback"})"));
    m_state->setLanguage(language);
    m_state->setElevenLabsKey(elevenLabsKey);
    m_state->setSelectedAudioDevice(device);

    TranscriptionService facade(m_audio.get());
    facade.startStreaming(*m_state);
    // Checked straight after the start, so the capture must already be open on the chosen device
    // when `startStreaming` returns.
    QCOMPARE(m_audio->capture->device(), device);
    m_audio->capture->push(tone(8000, 0.1));
    QString final = QStringLiteral("(none)");
    facade.finishStreaming(10, [&](const QString &text) { final = text; });
    QTRY_VERIFY_WITH_TIMEOUT(final != QLatin1String("(none)"), 10000);

    const RecordedRequest groq = m_server.requests(groqRoute).constFirst();
    QCOMPARE(groq.header("authorization"), QByteArray("Bearer gsk-state"));
    // A field that was not sent reads as an empty string here, which is what the automatic
    // language row expects.
    QCOMPARE(formFields(groq).value(QStringLiteral("language")), languageField);
    QCOMPARE(m_server.requestCount(elevenRoute), fellBack ? 1 : 0);
    QCOMPARE(final, fellBack ? QStringLiteral("from the fallback") : QString());
    if (fellBack)
        QCOMPARE(m_server.requests(elevenRoute).constFirst().header("xi-api-key"), elevenLabsKey.toUtf8());
}

void TestTranscriptionService::emptyKeyErrorUntilTheNextStart()
{
    TranscriptionService facade(m_audio.get());
    QSignalSpy changed(&facade, &TranscriptionService::errorChanged);
    m_state->setGroqKey(QString());
    facade.startStreaming(*m_state);
    const QString noKey = QString::fromUtf8("No Groq API key — add one in Settings › Model");
    QCOMPARE(facade.error(), noKey);
    QCOMPARE(facade.errorText(), noKey);
    QCOMPARE(changed.size(), 1);
    facade.startStreaming(*m_state); // the same text again tells nobody
    QCOMPARE(changed.size(), 3);     // cleared, then set again

    m_state->setGroqKey(QStringLiteral("gsk-state"));
    facade.startStreaming(*m_state);
    QCOMPARE(facade.error(), std::nullopt);
    QCOMPARE(changed.size(), 4);
}

// A refused upload still completes, with an empty final text; the failure shows in `error()` and
// all 8000 pushed samples stay available from `lostRecording()`.
void TestTranscriptionService::segmentFailuresReachTheError()
{
    m_server.setReply(groqRoute, FakeReply::json("denied", 401));
    TranscriptionService facade(m_audio.get());
    QCOMPARE(dictate(facade, 8000), QString());
    // In the user's words, and the recording is there to keep.
    QCOMPARE(facade.error(), QString::fromUtf8("Invalid Groq API key — check Settings › Model"));
    QCOMPARE(wavSamples(facade.lostRecording()), 8000);

    // With no input device the next start fails at once, and its message takes the place of the
    // key error from the recording before.
    m_audio->devices.clear();
    facade.startStreaming(*m_state);
    QCOMPARE(facade.error(), AudioDeviceService::noMicrophoneText());
}

void TestTranscriptionService::passesResultsOn()
{
    m_server.setReply(groqRoute, FakeReply::json(R"({"text":"hello there"})"));
    TranscriptionService facade(m_audio.get());
    QStringList updates;
    QStringList finals;
    int levelCalls = 0;
    facade.onTranscriptUpdate = [&](const QString &text, bool flag) {
        // On failure this returns from the lambda only, so the update would also be absent from
        // the list compared below.
        QVERIFY(flag);
        updates.append(text);
    };
    facade.onFinalTranscript = [&](const QString &text) { finals.append(text); };
    facade.onAudioLevels = [&](const QList<double> &levels) {
        QCOMPARE(levels.size(), 10);
        ++levelCalls;
    };
    QSignalSpy liveChanged(&facade, &TranscriptionService::liveTranscriptChanged);

    QCOMPARE(dictate(facade, 16000), QStringLiteral("hello there"));
    QCOMPARE(updates, QStringList{"hello there"});
    QCOMPARE(finals, QStringList{"hello there"});
    // 16000 samples give ten level updates, one per 1600 samples on average.
    QCOMPARE(levelCalls, 10);
    QCOMPARE(facade.liveTranscript(), QStringLiteral("hello there"));
    QCOMPARE(liveChanged.size(), 1);
    QCOMPARE(facade.error(), std::nullopt);
    QVERIFY(facade.lostRecording().isEmpty());
}

void TestTranscriptionService::replacedCallbackTakesTheNextUpdate()
{
    // The reply is chosen by the length of the uploaded audio, 8000 samples for the first
    // recording and 9000 for the second, so it does not depend on the order of requests.
    m_server.setHandler(groqRoute, [](const RecordedRequest &request) {
        return FakeReply::json(wavSamples(uploadedWav(request)) == 8000 ? R"({"text":"first"})"
                                                                         : R"({"text":"second"})");
    });
    TranscriptionService facade(m_audio.get());
    QStringList before;
    QStringList after;
    facade.onTranscriptUpdate = [&](const QString &text, bool) { before.append(text); };
    QCOMPARE(dictate(facade, 8000), QStringLiteral("first"));

    facade.startStreaming(*m_state);
    m_audio->capture->push(tone(9000, 0.1));
    // Swapped after the start and the push but before the finish: the facade has to look up the
    // callback when an update arrives, since one remembered from the start would add "second" to
    // `before`.
    facade.onTranscriptUpdate = [&](const QString &text, bool) { after.append(text); };
    QString final;
    facade.finishStreaming(10, [&](const QString &text) { final = text; });
    QTRY_COMPARE_WITH_TIMEOUT(final, QStringLiteral("second"), 10000);
    QCOMPARE(before, QStringList{"first"});
    QCOMPARE(after, QStringList{"second"});
}

// Destroys the facade while its upload is awaiting a reply; neither its own callbacks nor the one
// given to `finishStreaming` may run afterwards.
void TestTranscriptionService::releasedFacadeHearsNothing()
{
    FakeReply slow = FakeReply::json(R"({"text":"too late"})");
    slow.delayMs = 300;
    m_server.setReply(groqRoute, slow);
    auto facade = std::make_unique<TranscriptionService>(m_audio.get());
    bool heard = false;
    facade->onTranscriptUpdate = [&](const QString &, bool) { heard = true; };
    facade->onFinalTranscript = [&](const QString &) { heard = true; };
    facade->startStreaming(*m_state);
    m_audio->capture->push(tone(16000, 0.1));
    facade->finishStreaming(10, [&](const QString &) { heard = true; });
    // Makes sure the request has reached the server before the facade goes; otherwise the test
    // could pass without any answer being on its way.
    QVERIFY(m_server.waitForRequests(groqRoute, 1));
    facade.reset();
    QVERIFY(!m_audio->capture); // the capture went with it

    // Longer than the 300 ms the reply is held back, and the event loop keeps running, so a late
    // delivery would set `heard`.
    QTest::qWait(800); // the answer arrives meanwhile
    QVERIFY(!heard);
}

// No GUI application is needed, but the core one is, because the waits above depend on its event
// loop.
QTEST_GUILESS_MAIN(TestTranscriptionService)
#include "tst_TranscriptionService.moc"
