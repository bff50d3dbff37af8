// The dictation road with the real engine on a fake microphone: a quick tap
// or an Escape never brings back the audio or the text of another recording.
#include "FakeCloudServer.h"
#include "FakeInjector.h"
#include "FakeOverlays.h"
#include "FakeSoundService.h"
#include "Models/AppState.h"
#include "Models/ModelStore.h"
#include "RezFixtures.h"
#include "Services/Dictation/RecordingCoordinator.h"
#include "Services/Rez/RezSTTService.h"
#include "Services/Rez/TranscriptionService.h"
#include "StateFixture.h"

#include <QtTest>

using namespace RezFixtures;

class TestQuickTaps : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void tapReleasedBeforeTheStartBringsNothingBack();
    void escapeThenTapSendsNothing();
    void engineFinishWithoutAStart();
    void engineStopClearsTheStream();

private:
    // One whole dictation of a second of speech whose text the fake gives.
    void dictate(const QByteArray &text);
    int uploads() const { return m_fake.requestCount(groqRoute); }

    FakeCloudServer m_fake;
    FakeSoundService m_sounds;
    std::unique_ptr<StateFixture> m_fixture;
    AppState *m_state = nullptr;
    FakeInjector m_injector;
    std::unique_ptr<FakeStatusPill> m_pill;
    std::unique_ptr<ModelStore> m_store;
    FakeAudioSystem m_audio;
    std::unique_ptr<RecordingCoordinator> m_coordinator;
};

void TestQuickTaps::initTestCase()
{
    QVERIFY(m_fake.start());
    m_fake.exportEnvironment();
    SoundService::setShared(&m_sounds);
}

void TestQuickTaps::init()
{
    m_fake.reset();
    m_fixture = std::make_unique<StateFixture>();
    m_state = m_fixture->make();
    m_state->setGroqKey(QStringLiteral("gsk-test"));
    m_state->setTtsEnabled(false);
    m_store = std::make_unique<ModelStore>();
    QVERIFY(m_store->open(m_fixture->dir.filePath(QStringLiteral("store.sqlite")), nullptr));
    m_injector.clear();
    m_pill = std::make_unique<FakeStatusPill>();
    m_coordinator = std::make_unique<RecordingCoordinator>(
        nullptr, std::make_unique<TranscriptionService>(&m_audio), &m_injector);
    m_coordinator->setMicrophoneAccessCheck([] { return RecordingCoordinator::MicrophoneAccess::authorized; });
    m_coordinator->setAppState(m_state);
    m_coordinator->setModelContainer(m_store.get());
    m_coordinator->setPill(m_pill.get());
}

void TestQuickTaps::cleanup()
{
    m_coordinator.reset();
    m_store.reset();
    m_fixture.reset();
}

void TestQuickTaps::dictate(const QByteArray &text)
{
    m_fake.setReply(groqRoute, FakeReply::json(R"({"text":")" + text + R"("})"));
    m_coordinator->hotkeyDown();
    QTRY_VERIFY(m_audio.capture && m_audio.capture->isRunning());
    m_audio.capture->push(tone(16000, 0.1));
    m_coordinator->hotkeyUp();
    QTRY_COMPARE(m_state->recordingState(), RecordingState::idle);
    QCOMPARE(m_state->lastTranscript(), QString::fromUtf8(text));
}

// The key-up is handled before the engine's start has come round: the
// recording ends at once with nothing, and the previous one is not typed,
// saved or uploaded again.
void TestQuickTaps::tapReleasedBeforeTheStartBringsNothingBack()
{
    dictate("first words");
    QTRY_COMPARE(m_injector.events(), QStringList{"type:first words"});
    QCOMPARE(uploads(), 1);

    m_coordinator->hotkeyDown();
    m_coordinator->hotkeyUp(); // same turn: the queued start has not run
    QCOMPARE(m_state->recordingState(), RecordingState::idle);
    QTRY_COMPARE(m_pill->state(), StatusPill::PillState::idle()); // after the fade-out
    QTest::qWait(300); // anything wrongly sent would be answered by now
    QCOMPARE(uploads(), 1);
    QCOMPARE(m_injector.events(), QStringList{"type:first words"});
    QCOMPARE(m_store->transcripts().size(), 1);
    QCOMPARE(m_state->lastTranscript(), QStringLiteral("first words"));
}

// Escape drops the recording's audio: the next tap does not upload or type it.
void TestQuickTaps::escapeThenTapSendsNothing()
{
    m_coordinator->hotkeyDown();
    QTRY_VERIFY(m_audio.capture && m_audio.capture->isRunning());
    m_audio.capture->push(tone(32000, 0.1));
    m_coordinator->cancelAll();
    QCOMPARE(m_state->recordingState(), RecordingState::idle);

    m_coordinator->hotkeyDown();
    m_coordinator->hotkeyUp();
    QCOMPARE(m_state->recordingState(), RecordingState::idle);
    QTest::qWait(300);
    QCOMPARE(uploads(), 0);
    QVERIFY(m_injector.events().isEmpty());
    QVERIFY(m_store->transcripts().isEmpty());
}

// The engine itself: a finish with no start since the last finish completes
// at once with nothing, whatever the earlier stream left.
void TestQuickTaps::engineFinishWithoutAStart()
{
    m_fake.setReply(groqRoute, FakeReply::json(R"({"text":"once"})"));
    RezSTTService engine(&m_audio);
    QStringList finals;
    engine.onFinalTranscript = [&](const QString &text) { finals.append(text); };
    engine.startStreaming(QStringLiteral("gsk"), QString(), std::nullopt, QStringLiteral("default"));
    m_audio.capture->push(tone(16000, 0.1));
    QStringList completions;
    engine.finishStreaming(10, [&](const QString &text) { completions.append(text); });
    QTRY_COMPARE(completions, QStringList{"once"});
    QVERIFY(!engine.isStreaming());
    QCOMPARE(engine.segmentCount(), 0);
    QCOMPARE(engine.sampleCount(), 0);

    engine.finishStreaming(10, [&](const QString &text) { completions.append(text); });
    QCOMPARE(completions, (QStringList{"once", ""})); // before returning
    QTest::qWait(200);
    QCOMPARE(finals, QStringList{"once"});
    QCOMPARE(uploads(), 1);

    // A start refused for want of a key leaves nothing behind either.
    engine.startStreaming(QString(), QString(), std::nullopt, QStringLiteral("default"));
    QCOMPARE(engine.sampleCount(), 0);
    QCOMPARE(engine.segmentCount(), 0);
    QVERIFY(engine.liveTranscript().isEmpty());
}

void TestQuickTaps::engineStopClearsTheStream()
{
    m_fake.setReply(groqRoute, FakeReply::json(R"({"text":"never"})"));
    RezSTTService engine(&m_audio);
    engine.startStreaming(QStringLiteral("gsk"), QString(), std::nullopt, QStringLiteral("default"));
    m_audio.capture->push(tone(32000, 0.1));
    engine.stopStreaming();
    QCOMPARE(engine.sampleCount(), 0);
    QCOMPARE(engine.segmentCount(), 0);
    QVERIFY(engine.liveTranscript().isEmpty());

    QStringList completions;
    engine.finishStreaming(10, [&](const QString &text) { completions.append(text); });
    QCOMPARE(completions, QStringList{""});
    QTest::qWait(200);
    QCOMPARE(uploads(), 0);
}

QTEST_MAIN(TestQuickTaps)
#include "tst_quicktaps.moc"
