// The whole dictation road with the real build/orvel on the rig: the user
// holds Super+Page Up while speech plays into the microphone, Orvel cuts the
// recording into segments and uploads them to the fake cloud while the key is
// held, and the fake's texts stand in the focused window of another program,
// in order, with one saved transcript, while Orvel's status pill shows without
// taking the focus. Escape during a recording leaves nothing behind.
//
// Dictations that fail, with the fake told to refuse (a key the service
// refuses, a rate limit, a server error, no answer in time, a dropped
// connection), show their reason in the failure bubble, type and save
// nothing and keep the recording, which becomes a transcript once the service
// accepts again. A dictation that loses one segment types the rest, is marked
// as partial and keeps its whole recording.
#include "DictatingUser.h"
#include "FakeCloudServer.h"
#include "OrvelProcess.h"
#include "RezFixtures.h"
#include "StateFixture.h"
#include "WitnessProcess.h"
#include "Models/ModelStore.h"
#include "Services/Dictation/KeptRecordings.h"
#include "../app/X11Probe.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

using namespace RezFixtures;

namespace {

constexpr int kTimeout = 60000;
const QString kGroqKey = QStringLiteral("gsk-e2e-rig-key");
const QString kStreaming = QStringLiteral("[RecordingCoordinator] shouldStreamInject=1 provider=Rez mode=Dictation");
const QString kReleaseToSubmit = QStringLiteral("[RecordingCoordinator] release\u2192submit");
const QString kCancelled = QStringLiteral("[RecordingCoordinator] cancelAll (Esc)");
const QString kFailed = QStringLiteral("[RecordingCoordinator] Transcription failed: ");
const QString kPartial = QStringLiteral("[RecordingCoordinator] Part of the recording was lost: ");
const QString kKept = QStringLiteral("[KeptRecordings] Kept ");
const QString kStillBusy = QStringLiteral("[RecordingCoordinator] Still transcribing");

// What the fake answers for the n-th upload (from 0): a text of its own for
// each, so the window shows which segment went where.
QString segmentText(int n)
{
    static const QStringList texts{
        QStringLiteral("Orvel heard the first part."), QStringLiteral("Then came the second one,"),
        QStringLiteral("a third followed;"),          QStringLiteral("the fourth closed it."),
    };
    return n < texts.size() ? texts.at(n) : QStringLiteral("Part %1 was extra.").arg(n + 1);
}

QString segmentTexts(int count)
{
    QStringList texts;
    for (int n = 0; n < count; ++n)
        texts.append(segmentText(n));
    return texts.join(QLatin1Char(' '));
}

} // namespace

class TestDictationE2E : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void heldDictationStandsInTheWindowInOrderAndIsSavedOnce();
    void escapeDuringARecordingLeavesNothing_data();
    void escapeDuringARecordingLeavesNothing();
    void failureIsShownAndItsSpeechKept_data();
    void failureIsShownAndItsSpeechKept();
    void lostSegmentIsMarkedAsPartial();

private:
    // The recordings Orvel kept because their transcription failed.
    QList<KeptRecording> keptRecordings() const
    {
        KeptRecordings kept(nullptr, m_orvel.dataFolder() + QStringLiteral("/kept-recordings"));
        return kept.list();
    }
    // A kept recording is labelled with the length of the audio it holds:
    // what was heard from key down to key up, never the time until the
    // failure came (a time-out comes long after). How much of the speech the
    // rig's virtual microphone has delivered by the key going up varies with
    // the machine's load, so the speech only bounds it from above.
    bool labelIsTheRecordingsLength(const KeptRecording &kept, const Utterance &speech) const
    {
        QFile file(m_orvel.dataFolder() + QStringLiteral("/kept-recordings/") + kept.id + QStringLiteral(".wav"));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray wav = file.readAll();
        const double seconds = double(wavSamples(wav)) / 16000.0;
        if (qAbs(kept.durationSeconds - seconds) < 0.05 && seconds > 0.5 && seconds < speech.seconds() + 5)
            return true;
        qWarning().noquote() << QStringLiteral("labelled %1 s; the recording holds %2 s of %3 s of speech")
                                    .arg(kept.durationSeconds).arg(seconds).arg(speech.seconds());
        return false;
    }
    // The window's texts so far, every one it has shown, oldest first.
    QStringList windowTexts() const;
    bool windowSawKey(const QString &keysymName) const;
    int uploads() const { return m_cloud.requestCount(groqRoute); }

    FakeCloudServer m_cloud;
    QTemporaryDir m_speechDir;
    OrvelProcess m_orvel;
    std::unique_ptr<WitnessProcess> m_window;
    DictatingUser m_user;
};

void TestDictationE2E::initTestCase()
{
    QString error;
    QVERIFY2(OrvelProcess::prepareFullRig(m_cloud, kGroqKey, &error), qPrintable(error));
    QVERIFY(m_user.isReady());
}

void TestDictationE2E::init()
{
    m_cloud.reset();
    QString error;
    QVERIFY2(m_orvel.start(m_cloud.exportEnvironment(), &error), qPrintable(error + '\n' + m_orvel.output()));

    // The other program, started after Orvel's window so that it keeps the focus.
    m_window = std::make_unique<WitnessProcess>();
    QVERIFY2(m_window->start(), qPrintable(m_window->log()));
    // A key of the user's reaches it: it has the focus.
    UserKeyboard keyboard;
    keyboard.tap(QStringLiteral("Shift_L"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->presses().isEmpty(), kTimeout);
    QCOMPARE(m_window->presses().constFirst().keysym, UserKeyboard::keysym(QStringLiteral("Shift_L")));
    m_window->clearRecords();
}

void TestDictationE2E::cleanup()
{
    m_user.letGoOfEverything();
    if (QTest::currentTestFailed() && m_window)
        qInfo().noquote() << "The focused window's report:\n" << m_window->log();
    m_orvel.stopAfterTest();
    m_window.reset();
}

QStringList TestDictationE2E::windowTexts() const
{
    QStringList texts;
    for (const QString &line : m_window->log().split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("text ")))
            texts.append(QString::fromUtf8(QByteArray::fromHex(line.mid(5).toLatin1())));
    }
    return texts;
}

bool TestDictationE2E::windowSawKey(const QString &keysymName) const
{
    const QList<WitnessProcess::Key> presses = m_window->presses();
    return std::any_of(presses.begin(), presses.end(), [sym = UserKeyboard::keysym(keysymName)](const auto &key) {
        return key.keysym == sym;
    });
}

void TestDictationE2E::heldDictationStandsInTheWindowInOrderAndIsSavedOnce()
{
    auto served = std::make_shared<std::atomic<int>>(0);
    m_cloud.setHandler(groqRoute, [served](const RecordedRequest &) {
        return FakeReply::json(QJsonDocument(QJsonObject{{"text", segmentText(served->fetch_add(1))}}).toJson());
    });
    // Sentences with pauses, long enough for two cuts while the key is held:
    // a cut needs 8 s pending and a pause after the segment's first 5 s.
    QString error;
    const Utterance speech = speak(m_speechDir.path(), 22, 0.6, &error);
    QVERIFY2(!speech.samples.isEmpty(), qPrintable(error));

    m_user.holdPushToTalk();
    QVERIFY(m_orvel.waitForLine(kStreaming, kTimeout));
    // The pill is up for the recording; the text typed below shows that the
    // window kept the focus all along.
    std::optional<X11Probe::WindowInfo> pill;
    QTRY_VERIFY_WITH_TIMEOUT((pill = X11Probe::findWindow(m_orvel.processId(), QStringLiteral("Orvel status"))) &&
                                 pill->viewable,
                             kTimeout);
    QVERIFY2(m_user.speak(speech.wavPath, &error), qPrintable(error));

    // Still held: at least two segments went up, and their texts are typed
    // into the window already, in order.
    QTRY_VERIFY_WITH_TIMEOUT(uploads() >= 2, kTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->text(), segmentTexts(uploads()), kTimeout);
    QCOMPARE(m_orvel.matching(kReleaseToSubmit).size(), 0);

    m_user.releasePushToTalk();
    QVERIFY(m_orvel.waitForLine(kReleaseToSubmit, kTimeout));

    // Every upload's text, in upload order, and nothing else.
    const int count = uploads();
    QVERIFY(count >= 2);
    const QString expected = segmentTexts(count);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->text(), expected, kTimeout);
    // The window only ever grew towards it: no text came out of order and
    // nothing typed was taken back.
    for (const QString &shown : windowTexts())
        QVERIFY2(expected.startsWith(shown), qPrintable(shown));

    // The uploads carried the key from the keychain and the chosen language.
    for (const RecordedRequest &upload : m_cloud.requests(groqRoute)) {
        QCOMPARE(upload.header("authorization"), "Bearer " + kGroqKey.toUtf8());
        QCOMPARE(formFields(upload).value(QStringLiteral("language")), QStringLiteral("en"));
        QVERIFY(wavSamples(uploadedWav(upload)) > 0);
    }

    std::optional<QList<OrvelProcess::StoredTranscript>> stored;
    QTRY_VERIFY_WITH_TIMEOUT((stored = m_orvel.storedTranscripts(&error)) && stored->size() == 1, kTimeout);
    QCOMPARE(stored->constFirst().text, expected);
    QCOMPARE(stored->constFirst().language, QStringLiteral("english"));
    QCOMPARE(stored->constFirst().provider, QStringLiteral("rez"));
    // From key-down to the saving, the speech included.
    QVERIFY2(stored->constFirst().durationSeconds > speech.seconds(),
             qPrintable(QString::number(stored->constFirst().durationSeconds)));
    QCOMPARE(m_orvel.matching(kReleaseToSubmit).size(), 1);
    // Orvel took its shortcut: Page Up never reached the window.
    QVERIFY(!windowSawKey(QStringLiteral("Prior")));
}

void TestDictationE2E::escapeDuringARecordingLeavesNothing_data()
{
    QTest::addColumn<bool>("whileHeld");
    QTest::newRow("while the key is held") << true;
    QTest::newRow("while the text is awaited") << false;
}

void TestDictationE2E::escapeDuringARecordingLeavesNothing()
{
    QFETCH(bool, whileHeld);
    constexpr int replyDelayMs = 4000;
    m_cloud.setHandler(groqRoute, [](const RecordedRequest &) {
        FakeReply reply = FakeReply::json(R"({"text":"Nothing of this may appear."})");
        reply.delayMs = replyDelayMs;
        return reply;
    });
    // Too short for a cut: the whole recording is the tail sent at release.
    QString error;
    const Utterance speech = speak(m_speechDir.path(), 4, 0.4, &error);
    QVERIFY2(!speech.samples.isEmpty(), qPrintable(error));

    m_user.holdPushToTalk();
    QVERIFY(m_orvel.waitForLine(kStreaming, kTimeout));
    QVERIFY2(m_user.speak(speech.wavPath, &error), qPrintable(error));
    if (whileHeld) {
        // Escape with a modifier held is never taken: the user lets go of
        // Super first and still holds Page Up.
        m_user.letGoOfSuper();
        m_user.pressEscape();
        QVERIFY(m_orvel.waitForLine(kCancelled, kTimeout));
        m_user.releasePushToTalk();
    } else {
        m_user.releasePushToTalk();
        // The tail is on its way: Orvel waits for its text.
        QVERIFY(m_cloud.waitForRequests(groqRoute, 1, kTimeout));
        m_user.pressEscape();
        QVERIFY(m_orvel.waitForLine(kCancelled, kTimeout));
    }

    // Past the moment the fake would have answered.
    QTest::qWait(replyDelayMs + 2000);
    QCOMPARE(m_window->text(), QString());
    QCOMPARE(m_orvel.matching(kReleaseToSubmit).size(), 0);
    QCOMPARE(uploads(), whileHeld ? 0 : 1);
    const std::optional<QList<OrvelProcess::StoredTranscript>> stored = m_orvel.storedTranscripts(&error);
    QVERIFY2(stored, qPrintable(error));
    QCOMPARE(stored->size(), 0);
    // Orvel took the Escape; the window never saw it.
    QVERIFY(!windowSawKey(QStringLiteral("Escape")));
    QCOMPARE(m_orvel.matching(kCancelled).size(), 1);
}

void TestDictationE2E::failureIsShownAndItsSpeechKept_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("reason");
    QTest::newRow("key refused") << "401" << QString::fromUtf8("Invalid Groq API key — check Settings › Model");
    QTest::newRow("rate limited") << "429"
                                  << QString::fromUtf8("Rate limited — try again in %1 seconds")
                                         .arg(FakeCloudServer::kRetryAfterSeconds);
    QTest::newRow("server error") << "500"
                                  << QString::fromUtf8("Groq is having trouble (HTTP 500) — try again in a moment");
    QTest::newRow("no answer in time")
        << "time-out" << QString::fromUtf8("Groq did not answer in time — check your connection and try again");
    QTest::newRow("no connection")
        << "offline" << QString::fromUtf8("No connection — could not reach Groq. Check your network and try again");
}

void TestDictationE2E::failureIsShownAndItsSpeechKept()
{
    QFETCH(QString, failure);
    QFETCH(QString, reason);
    if (failure == QLatin1String("offline")) {
        // The connection goes down under the request.
        m_cloud.setHandler(groqRoute, [](const RecordedRequest &) {
            FakeReply dropped;
            dropped.closeWithoutReply = true;
            return dropped;
        });
    } else if (failure == QLatin1String("time-out")) {
        m_cloud.setHandler(groqRoute, [](const RecordedRequest &) {
            FakeReply late = FakeReply::json(R"({"text":"Too late to count."})");
            late.delayMs = 40000; // past the engine's 25 s
            return late;
        });
    } else {
        m_cloud.setRefusal(failure.toInt());
    }

    QString error;
    const Utterance speech = speak(m_speechDir.path(), 4, 0.4, &error);
    QVERIFY2(!speech.samples.isEmpty(), qPrintable(error));
    m_user.holdPushToTalk();
    QVERIFY(m_orvel.waitForLine(kStreaming, kTimeout));
    QVERIFY2(m_user.speak(speech.wavPath, &error), qPrintable(error));
    m_user.releasePushToTalk();

    if (failure == QLatin1String("time-out")) {
        // Waiting on the service: a press now is answered with why.
        QVERIFY(m_cloud.waitForRequests(groqRoute, 1, kTimeout));
        m_user.holdPushToTalk();
        m_user.releasePushToTalk();
        QVERIFY(m_orvel.waitForLine(kStillBusy, kTimeout));
    }

    // The failure bubble with the reason and the kept recording.
    QVERIFY(m_orvel.waitForLine(kFailed + reason, kTimeout));
    QVERIFY(m_orvel.waitForLine(kKept, kTimeout));
    QCOMPARE(m_window->text(), QString());
    std::optional<QList<OrvelProcess::StoredTranscript>> stored = m_orvel.storedTranscripts(&error);
    QVERIFY2(stored, qPrintable(error));
    QCOMPARE(stored->size(), 0);
    QList<KeptRecording> kept = keptRecordings();
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept[0].reason, reason);
    QVERIFY(!kept[0].partial);
    QVERIFY(labelIsTheRecordingsLength(kept[0], speech));

    // Once the service accepts again, History's "Transcribe again" turns the
    // recording into a transcript (here through a second start of Orvel's
    // History on the same data, as the user would after fixing the cause).
    m_orvel.stop();
    m_cloud.reset();
    KeptRecordings history(nullptr, m_orvel.dataFolder() + QStringLiteral("/kept-recordings"));
    StateFixture fixture;
    fixture.make()->setGroqKey(kGroqKey);
    history.setAppState(fixture.state.get());
    ModelStore store;
    QVERIFY(store.open(m_orvel.dataFolder() + QStringLiteral("/store.sqlite"), &error));
    history.setModelStore(&store);
    QFile keptWav(m_orvel.dataFolder() + QStringLiteral("/kept-recordings/") + kept[0].id + QStringLiteral(".wav"));
    QVERIFY(keptWav.open(QIODevice::ReadOnly));
    const QByteArray recording = keptWav.readAll();
    QVERIFY(wavSamples(recording) > 0);
    QSignalSpy transcribed(&history, &KeptRecordings::transcribed);
    history.transcribe(kept[0].id);
    QTRY_COMPARE_WITH_TIMEOUT(transcribed.size(), 1, kTimeout);
    const RecordedRequest upload = m_cloud.requests(groqRoute).constFirst();
    QCOMPARE(upload.header("authorization"), "Bearer " + kGroqKey.toUtf8());
    QCOMPARE(uploadedWav(upload), recording); // the whole recording, in one request
    stored = m_orvel.storedTranscripts(&error);
    QVERIFY2(stored, qPrintable(error));
    QCOMPARE(stored->size(), 1);
    QVERIFY(stored->constFirst().text.startsWith(QStringLiteral("Fake transcript of")));
    QVERIFY(keptRecordings().isEmpty());
}

void TestDictationE2E::lostSegmentIsMarkedAsPartial()
{
    // The first upload gets a server error, the others their text.
    auto served = std::make_shared<std::atomic<int>>(0);
    m_cloud.setHandler(groqRoute, [served](const RecordedRequest &) {
        const int n = served->fetch_add(1);
        if (n == 0)
            return FakeReply::json(R"({"error":{"message":"Internal Server Error"}})", 500);
        return FakeReply::json(QJsonDocument(QJsonObject{{"text", QStringLiteral("Segment %1 arrived.").arg(n)}}).toJson());
    });
    QString error;
    const Utterance speech = speak(m_speechDir.path(), 22, 0.6, &error);
    QVERIFY2(!speech.samples.isEmpty(), qPrintable(error));

    m_user.holdPushToTalk();
    QVERIFY(m_orvel.waitForLine(kStreaming, kTimeout));
    QVERIFY2(m_user.speak(speech.wavPath, &error), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(m_cloud.requestCount(groqRoute) >= 2, kTimeout);
    m_user.releasePushToTalk();

    QVERIFY(m_orvel.waitForLine(kPartial + QString::fromUtf8("Groq is having trouble (HTTP 500)"), kTimeout));
    QVERIFY(m_orvel.waitForLine(kKept, kTimeout));
    QCOMPARE(m_orvel.matching(kFailed).size(), 0);
    // What arrived is typed and saved, without the lost part.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->text().startsWith(QStringLiteral("Segment 1 arrived.")), kTimeout);
    std::optional<QList<OrvelProcess::StoredTranscript>> stored;
    QTRY_VERIFY_WITH_TIMEOUT((stored = m_orvel.storedTranscripts(&error)) && stored->size() == 1, kTimeout);
    // The saving does not wait for the typing, which may still be going on.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->text(), stored->constFirst().text, kTimeout);
    const QList<KeptRecording> kept = keptRecordings();
    QCOMPARE(kept.size(), 1);
    QVERIFY(kept[0].partial);
    QVERIFY(labelIsTheRecordingsLength(kept[0], speech));
}

QTEST_GUILESS_MAIN(TestDictationE2E)
#include "tst_dictation_e2e.moc"
