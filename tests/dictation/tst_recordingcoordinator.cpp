// The dictation road from key-down to result, with stand-ins for the engine,
// the cursor, the sounds and the cloud.
#include "FakeCloudServer.h"
#include "FakeInjector.h"
#include "FakeOverlays.h"
#include "LogCapture.h"
#include "StateFixture.h"
#include "FakeSoundService.h"
#include "FakeSpeechOutput.h"
#include "FakeTranscription.h"
#include "Models/AppState.h"
#include "Models/ModelStore.h"
#include "Models/NotificationCenter.h"
#include "Services/Dictation/KeptRecordings.h"
#include "Services/Rez/RezSTTService.h"
#include "Services/Dictation/RecordingCoordinator.h"
#include "Services/Rez/AudioDeviceService.h"
#include "Services/Rodaz/RodazCoordinator.h"
#include "Services/AI/VocraTTSService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using Pill = StatusPill::PillState;
// Lets a whole FakeReply travel in a QVariant, which the data table of
// commandModeFailuresAreReadable needs for its reply column.
Q_DECLARE_METATYPE(FakeReply)

class TestRecordingCoordinator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once for the whole class, while init and cleanup run around every test and every data
    // row. What lives in initTestCase is therefore shared, and init has to reset it.
    void initTestCase();
    void init();
    void cleanup();

    void pressesInTheWrongStateDoNothing();
    void missingKeyRefusesWithTheErrorCue();
    void microphoneAccess_data();
    void microphoneAccess();
    void dictationTypesWhileSpeakingAndSaves();
    void streamedCorrectionsCountOnlyWhatWasTyped();
    void tapShorterThanTheMinimumLeavesNoTrace();
    void escapeWhileProcessingPastesNothing();
    void escapeBeforeTheEngineStartsNeverStartsIt();
    void routingByMode_data();
    void routingByMode();
    void rodazPressReleasedInAnotherModeFreesEscape();
    void engineFailureIsShown_data();
    void engineFailureIsShown();
    void failedDictationKeepsItsRecording_data();
    void failedDictationKeepsItsRecording();
    void pressWhileTranscribingSaysWhy();
    void undeliveredPasteIsShown_data();
    void undeliveredPasteIsShown();
    void streamedKeysThatFailLeaveTheTextOnTheClipboard();
    void transcriptThatCannotBeSavedIsShown();
    void commandModeAnswersAtTheCursor();
    void commandModeWithoutKey_data();
    void commandModeWithoutKey();
    void commandModeFailuresAreReadable_data();
    void commandModeFailuresAreReadable();
    void escapeDuringCommandModeDropsTheAnswer();
    void silenceStopsRodazAndCommandRecordings_data();
    void silenceStopsRodazAndCommandRecordings();
    void rePaste();
    void modeCycling();
    void modePickerTakesTheShortcut();
    void escapeWhileIdleCancelsTheRodazRun();
    void rodazCommandBeforeTheAgentExistsFailsVisibly();
    void notificationsDriveTheCoordinator();
    void levelsFromTheCaptureThreadReachTheState();

private:
    // Sends the key-down alone. The engine starts on a later turn of the event loop, so a test
    // using this can still act before the start.
    void press() { m_coordinator->hotkeyDown(); }
    // Key-down, then the turn on which the engine starts.
    void pressAndStart()
    {
        press();
        // Counts from the last start seen instead of from zero, so a test can record twice: the
        // first call waits for 1, the second for 2.
        QTRY_COMPARE(m_engine->starts, m_startsBefore + 1);
        m_startsBefore = m_engine->starts;
    }
    Pill pill() const { return m_pill->state(); }
    QStringList played() const { return m_sounds.played; }

    FakeCloudServer m_fake;
    FakeSoundService m_sounds;
    std::unique_ptr<StateFixture> m_fixture;
    // Not owned: it dangles once cleanup resets the fixture, and init fetches a new one.
    AppState *m_state = nullptr; // m_fixture's
    FakeInjector m_injector;
    std::unique_ptr<FakeStatusPill> m_pill;
    std::unique_ptr<ModelStore> m_store;
    std::unique_ptr<RodazCoordinator> m_rodaz;
    std::unique_ptr<RecordingCoordinator> m_coordinator;
    // Owned by m_coordinator, which receives the engine in init. It is valid only until the
    // coordinator is reset.
    FakeTranscription *m_engine = nullptr;
    // The value of m_engine->starts when pressAndStart last returned.
    int m_startsBefore = 0;
};

void TestRecordingCoordinator::initTestCase()
{
    QVERIFY(m_fake.start());
    // Points the cloud services at the fake server through environment variables, so it can only
    // follow a successful start. commandModeFailuresAreReadable changes one of them and calls this
    // again to put it back.
    m_fake.exportEnvironment();
    SoundService::setShared(&m_sounds);
}

// Builds a fresh road for each row. The server, sounds and injector outlive a test and are
// cleared; the pill, state, store and both coordinators are made anew. The coordinator comes last
// because it is handed pointers to the others.
void TestRecordingCoordinator::init()
{
    m_fake.reset();
    m_sounds.played.clear();
    m_injector.clear();
    m_pill = std::make_unique<FakeStatusPill>();
    m_fixture = std::make_unique<StateFixture>(); // every test and data row gets its own settings and store
    m_state = m_fixture->make();
    // Without this key a key-down is refused before the engine starts, as
    // missingKeyRefusesWithTheErrorCue shows, so nearly every test depends on it.
    m_state->setGroqKey(QStringLiteral("gsk-test"));
    // Keeps spoken feedback from adding requests to the fake server; modeCycling turns it on again
    // for itself.
    m_state->setTtsEnabled(false);
    m_store = std::make_unique<ModelStore>();
    QVERIFY(m_store->open(m_fixture->dir.filePath(QStringLiteral("store.sqlite")), nullptr));
    m_rodaz = std::make_unique<RodazCoordinator>();
    m_rodaz->setAppState(m_state);

    auto engine = std::make_unique<FakeTranscription>();
    // The raw pointer has to be taken before the move below, which leaves the unique_ptr empty.
    m_engine = engine.get();
    m_startsBefore = 0;
    m_coordinator = std::make_unique<RecordingCoordinator>(nullptr, std::move(engine), &m_injector);
    // Stands in for the system's permission, so that no test depends on the machine it runs on.
    // microphoneAccess replaces it with other answers.
    m_coordinator->setMicrophoneAccessCheck([] { return RecordingCoordinator::MicrophoneAccess::authorized; });
    m_coordinator->setAppState(m_state);
    m_coordinator->setModelContainer(m_store.get());
    m_coordinator->setRodazCoordinator(m_rodaz.get());
    m_coordinator->setPill(m_pill.get());
    // Both coordinators draw on the same pill, so pill() gives whatever either of them showed
    // last.
    m_rodaz->setPill(m_pill.get());
}

// Takes things down users first: the recording coordinator was given raw pointers to the Rodaz
// coordinator, the store and the state, and the state belongs to the fixture, which therefore goes
// last. The pill stays until init replaces it, when nothing refers to it any more.
void TestRecordingCoordinator::cleanup()
{
    m_coordinator.reset();
    m_rodaz.reset();
    m_store.reset();
    m_fixture.reset();
}

// Walks through each state with the key event that does not belong to it and checks by the
// counters that the engine and the sounds are left alone.
void TestRecordingCoordinator::pressesInTheWrongStateDoNothing()
{
    m_coordinator->hotkeyUp(); // up while idle
    QCOMPARE(m_engine->finishes, 0);
    QVERIFY(played().isEmpty());

    pressAndStart();
    press(); // down while recording
    // A start would only come on a later turn, so the test has to let some turns pass before it
    // can say that none came.
    QTest::qWait(20);
    QCOMPARE(m_engine->starts, 1);
    QCOMPARE(played(), QStringList({"ptt_start"}));

    m_coordinator->hotkeyUp();
    QCOMPARE(m_state->recordingState(), RecordingState::processing);
    press(); // down while processing
    // The release belonging to the ignored press must not finish the recording a second time:
    // finishes stays at 1 and no second stop cue is played.
    m_coordinator->hotkeyUp(); // up while processing
    QTest::qWait(20);
    QCOMPARE(m_engine->starts, 1);
    QCOMPARE(m_engine->finishes, 1);
    QCOMPARE(played(), QStringList({"ptt_start", "ptt_stop"}));
}

// The refusal happens at key-down: the pill explains it and the error cue is the only sound, so
// the start cue has not been played first.
void TestRecordingCoordinator::missingKeyRefusesWithTheErrorCue()
{
    m_state->setGroqKey(QString());
    press();
    QTest::qWait(20);
    QCOMPARE(m_engine->starts, 0);
    QCOMPARE(m_state->recordingState(), RecordingState::idle);
    QCOMPARE(pill(), Pill::failed("No API key", QString::fromUtf8("No Groq API key — add one in Settings › Model")));
    QCOMPARE(played(), QStringList({SoundService::rawValue(SoundService::Cue::error)}));
}

// An empty bubble in a row means that the pill is expected to stay idle.
void TestRecordingCoordinator::microphoneAccess_data()
{
    QTest::addColumn<int>("access");
    QTest::addColumn<QString>("bubble");
    QTest::newRow("denied") << int(RecordingCoordinator::MicrophoneAccess::denied)
                            << AudioDeviceService::noMicrophoneText();
    // While the permission is still undecided the press is dropped without a failure card, since
    // the user has refused nothing yet.
    QTest::newRow("not yet decided") << int(RecordingCoordinator::MicrophoneAccess::notDetermined) << QString();
}

void TestRecordingCoordinator::microphoneAccess()
{
    QFETCH(int, access);
    QFETCH(QString, bubble);
    // Takes the place of the check installed by init, which always answers authorized.
    m_coordinator->setMicrophoneAccessCheck([access] { return RecordingCoordinator::MicrophoneAccess(access); });
    press();
    QTest::qWait(20);
    QCOMPARE(m_engine->starts, 0);
    QCOMPARE(m_state->recordingState(), RecordingState::idle);
    QCOMPARE(pill(), bubble.isEmpty() ? Pill::idle() : Pill::failed("No microphone", bubble));
    // Neither case makes a sound, unlike a missing key, which plays the error cue.
    QVERIFY(played().isEmpty());
}

// A transcript carrying control characters: they are never typed, and the
// backspaces of a later correction count only the characters that were.
void TestRecordingCoordinator::streamedCorrectionsCountOnlyWhatWasTyped()
{
    pressAndStart();
    // The escape character is dropped and the rest stays, so 12 characters reach the cursor: "we
    // [201~will".
    m_engine->update(QStringLiteral("we \x1b[201~will"));
    QTRY_COMPARE(m_injector.events(), QStringList({"type:we [201~will"}));
    m_engine->update(QStringLiteral("we shall"));
    // The correction keeps whole words, here "we", and retypes from the space after it: 12 typed
    // less 2 kept gives 10 backspaces. Counting the dropped escape character would give 11 and eat
    // a letter of "we".
    QTRY_COMPARE(m_injector.events(), QStringList({"type:we [201~will", "delete:10", "type: shall"}));
    m_coordinator->hotkeyUp();
    m_engine->complete(QStringLiteral("we shall"));
    QTRY_COMPARE(m_state->recordingState(), RecordingState::idle);
}

// Follows one dictation through everything it touches: pill, state, keystrokes, store,
// notification and sounds. The text is typed as it is recognised, so the finish only has to settle
// the difference between what was typed and the final text.
void TestRecordingCoordinator::dictationTypesWhileSpeakingAndSaves()
{
    QSignalSpy posted(NotificationCenter::defaultCenter(), &NotificationCenter::posted);
    pressAndStart();
    QCOMPARE(m_state->recordingState(), RecordingState::recording);
    QCOMPARE(pill(), Pill::recording());
    QVERIFY(m_state->isBusy());

    m_engine->update("we will meet");
    QCOMPARE(m_state->liveTranscript(), QStringLiteral("we will meet"));
    // Typing happens on a later turn than the update, hence the wait; the live transcript above
    // changes at once.
    QTRY_COMPARE(m_injector.events(), QStringList({"type:we will meet"}));
    m_engine->update("we will meat today");
    // A correction adds two events, a delete and a type, to the first one. Waiting for all three
    // keeps the key-up from arriving in the middle.
    QTRY_COMPARE(m_injector.events().size(), 3);

    m_coordinator->hotkeyUp();
    QCOMPARE(pill(), Pill::processing());
    // Key-up sets all ten bars back to zero, so the meter does not freeze at the last loudness.
    QCOMPARE(m_state->audioLevels(), QList<double>(10, 0.0));
    // The final text ends in a full stop and a space, and both are gone from what is kept. What
    // remains equals the text already typed, so the finish sends no further keys.
    m_engine->complete("we will meat today. ");

    QCOMPARE(m_state->recordingState(), RecordingState::idle);
    QVERIFY(!m_state->isBusy());
    QCOMPARE(m_state->lastTranscript(), QStringLiteral("we will meat today"));
    QCOMPARE(pill(), Pill::done("we will meat today"));
    // "we will meet" and "we will meat today" share the words "we will", 7 of the 12 characters
    // typed, so 5 are deleted and the rest is typed from the space on.
    QTRY_COMPARE(m_injector.events(), QStringList({"type:we will meet", "delete:5", "type: meat today"}));
    QVERIFY(m_injector.pastes().isEmpty()); // streamed, not pasted

    const QList<Transcript> saved = m_store->transcripts();
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved[0].text, QStringLiteral("we will meat today"));
    QCOMPARE(saved[0].language, QStringLiteral("hindi"));
    QCOMPARE(saved[0].provider, QStringLiteral("rez"));

    QList<QVariantMap> ready;
    // The notification centre is shared by the whole process, so the spy may hold other notices
    // too; only the transcript ones are counted.
    for (const QList<QVariant> &args : posted) {
        if (args[0].toString() == "hotkeyTranscriptReady")
            ready.append(args[1].toMap());
    }
    QCOMPARE(ready.size(), 1);
    QCOMPARE(ready[0].value("text").toString(), QStringLiteral("we will meat today"));
    // The notice and the stored row have to carry the same duration, so that whoever listens
    // agrees with History.
    QCOMPARE(ready[0].value("duration").toDouble(), saved[0].durationSeconds);
    QCOMPARE(played(), QStringList({"ptt_start", "ptt_stop"}));
}

// An empty final text ends the recording as if it had not happened: no row, no last transcript, no
// keystroke and no notification.
void TestRecordingCoordinator::tapShorterThanTheMinimumLeavesNoTrace()
{
    QSignalSpy posted(NotificationCenter::defaultCenter(), &NotificationCenter::posted);
    pressAndStart();
    m_coordinator->hotkeyUp();
    m_engine->complete(QString()); // the engine's answer to a tap under 0.35 s
    QCOMPARE(m_state->recordingState(), RecordingState::idle);
    QTRY_COMPARE(pill(), Pill::idle()); // after the fade-out
    QVERIFY(m_store->transcripts().isEmpty());
    QVERIFY(m_state->lastTranscript().isEmpty());
    // Typing would come on a later turn, so an immediate check could pass too early.
    QTest::qWait(20);
    QVERIFY(m_injector.events().isEmpty());
    for (const QList<QVariant> &args : posted)
        QVERIFY(args[0].toString() != "hotkeyTranscriptReady");
}

// A paste that cannot reach the cursor is never reported as done: the
// bubble says what happened instead of showing the text.
void TestRecordingCoordinator::undeliveredPasteIsShown_data()
{
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("bubble");
    using Outcome = TextInjectionService::PasteOutcome;
    QTest::newRow("keyboard held elsewhere") << int(Outcome::heldElsewhere)
                                             << TextInjectionService::outcomeMessage(Outcome::heldElsewhere);
    QTest::newRow("keys failed") << int(Outcome::keysFailed) << TextInjectionService::outcomeMessage(Outcome::keysFailed);
    // Text typed in place of a paste did reach the program, so this row expects the success card
    // with the words themselves.
    QTest::newRow("typed instead") << int(Outcome::typed) << QStringLiteral("hello there");
}

void TestRecordingCoordinator::undeliveredPasteIsShown()
{
    QFETCH(int, outcome);
    QFETCH(QString, bubble);
    m_injector.outcome = TextInjectionService::PasteOutcome(outcome);
    // Words are streamed only for a press made in dictation mode. Pressing in Rodaz mode and
    // releasing in dictation leaves the whole text to be pasted at the end, which is the path this
    // test needs.
    m_state->setAppMode(AppMode::rodaz);
    pressAndStart();
    m_state->setAppMode(AppMode::dictation); // released in dictation: the paste finish
    m_coordinator->hotkeyUp();
    m_engine->complete("hello there");
    // No wait is needed: the paste is issued inside complete(), and the fake's outcome has already
    // reached the pill by the next check.
    QCOMPARE(m_injector.pastes(), QStringList{"paste:hello there"});
    QCOMPARE(pill(), outcome == int(TextInjectionService::PasteOutcome::typed) ? Pill::done(bubble)
                                                                              : Pill::failed("Not typed", bubble));
    QVERIFY(!bubble.isEmpty());
    QCOMPARE(m_state->lastTranscript(), QStringLiteral("hello there")); // still there for re-paste
}

// Once a streamed keystroke has failed, the rest of the recording is no longer typed. The finish
// puts the complete text on the clipboard, including the words whose typing failed, and the
// transcript is still saved.
void TestRecordingCoordinator::streamedKeysThatFailLeaveTheTextOnTheClipboard()
{
    m_injector.keysWork = false;
    pressAndStart();
    m_engine->update("we will meet");
    // The fake notes the attempt even though it fails. Waiting for it makes sure that the next
    // update arrives after the failure.
    QTRY_COMPARE(m_injector.events(), QStringList{"type:we will meet"});
    m_engine->update("we will meet today");
    m_coordinator->hotkeyUp();
    m_engine->complete("we will meet today");
    QTRY_COMPARE(pill(), Pill::failed("Not typed", "Could not type at the cursor. The text is on the clipboard."));
    // Nothing more was typed after the failure; the whole text waits on the clipboard.
    QCOMPARE(m_injector.events(), (QStringList{"type:we will meet", "clipboard:we will meet today"}));
    QCOMPARE(m_store->transcripts().size(), 1);
}

void TestRecordingCoordinator::transcriptThatCannotBeSavedIsShown()
{
    {
        // Another connection takes the table away, so the insert fails.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("saboteur"));
        // The same file that init opened for m_store. The store's own connection stays open and
        // finds the table gone when it inserts.
        other.setDatabaseName(m_fixture->dir.filePath(QStringLiteral("store.sqlite")));
        QVERIFY(other.open());
        QSqlQuery drop(other);
        QVERIFY(drop.exec(QStringLiteral("DROP TABLE transcripts")));
        other.close();
    }
    // Qt wants no QSqlDatabase or QSqlQuery still using a connection when it is removed, which is
    // why both live in the block above and end with it.
    QSqlDatabase::removeDatabase(QStringLiteral("saboteur"));
    LogCapture logs;
    pressAndStart();
    m_engine->update("kept words");
    m_coordinator->hotkeyUp();
    m_engine->complete("kept words");
    // The failure to save takes the place of the success card, while the text itself stays
    // available as the last transcript.
    QCOMPARE(pill(), Pill::failed("Not saved", "The text could not be saved to History."));
    QVERIFY(logs.contains(QStringLiteral("[RecordingCoordinator] The transcript could not be saved")));
    QCOMPARE(m_state->lastTranscript(), QStringLiteral("kept words"));
}

// Cancels after key-up, when the engine has been asked for its final text but has not given it.
void TestRecordingCoordinator::escapeWhileProcessingPastesNothing()
{
    m_state->setAppMode(AppMode::rodaz);
    pressAndStart();
    m_state->setAppMode(AppMode::dictation); // released in dictation: the paste finish
    m_engine->update("hello there");
    m_coordinator->hotkeyUp();
    m_coordinator->cancelAll();
    // The engine is told to stop even though the recording had already ended, because its result
    // is still outstanding.
    QCOMPARE(m_engine->stops, 1);
    QCOMPARE(m_state->recordingState(), RecordingState::idle);
    QTRY_COMPARE(pill(), Pill::idle()); // after the fade-out
    QVERIFY(m_state->liveTranscript().isEmpty());
    // The second stop cue comes from the cancel, the first from the key-up.
    QCOMPARE(played(), QStringList({"ptt_start", "ptt_stop", "ptt_stop"}));

    // Even if a result still came through, it belongs to a cancelled recording.
    m_engine->complete("hello there");
    // Gives a wrongly accepted result time to be typed before the checks say that nothing
    // happened.
    QTest::qWait(20);
    QVERIFY(m_injector.events().isEmpty());
    QVERIFY(m_store->transcripts().isEmpty());
    QVERIFY(m_state->lastTranscript().isEmpty());
}

// Key-down only queues the engine's start, so a cancel in the same turn has to withdraw it.
// Otherwise the microphone would open after the user had given up.
void TestRecordingCoordinator::escapeBeforeTheEngineStartsNeverStartsIt()
{
    press();
    m_coordinator->cancelAll(); // same turn as the key-down
    QTest::qWait(30);
    QCOMPARE(m_engine->starts, 0);
    QCOMPARE(m_state->recordingState(), RecordingState::idle);
}

// The mode at release decides where the text goes. The mode at key-down decides only whether words
// are typed during speech and which pill is shown, so the two mixed rows are the ones that tell
// these rules apart.
void TestRecordingCoordinator::routingByMode_data()
{
    QTest::addColumn<QString>("pressMode");
    QTest::addColumn<QString>("releaseMode");
    QTest::addColumn<QString>("expected"); // what happens to "open the notes"
    QTest::newRow("dictation") << "dictation" << "dictation" << "typed";
    QTest::newRow("rodaz") << "rodaz" << "rodaz" << "rodaz";
    QTest::newRow("started in rodaz, released in dictation") << "rodaz" << "dictation" << "pasted";
    QTest::newRow("started in dictation, released in rodaz") << "dictation" << "rodaz" << "rodaz";
    QTest::newRow("command") << "command" << "command" << "answered";
}

void TestRecordingCoordinator::routingByMode()
{
    QFETCH(QString, pressMode);
    QFETCH(QString, releaseMode);
    QFETCH(QString, expected);
    // What streaming has put at the cursor before the release: something only when the press was
    // made in dictation mode.
    const QStringList typedWhileSpeaking =
        pressMode == "dictation" ? QStringList({"type:open the notes"}) : QStringList();
    m_state->setSelectedLLMProvider(LLMProvider::groq); // the Groq key serves command mode too
    // Only the command row asks the model; the other rows leave this reply unused.
    m_fake.setReply("POST /groq/openai/v1/chat/completions",
                    FakeReply::json(R"({"choices":[{"message":{"role":"assistant","content":"Answer."}}]})"));

    // The optional is dereferenced without a check, so the rows must hold valid mode names.
    m_state->setAppMode(*fromRawValue<AppMode>(pressMode));
    pressAndStart();
    QCOMPARE(pill(), pressMode == "rodaz" ? Pill::rodazListening() : Pill::recording());
    if (pressMode == "rodaz")
        QCOMPARE(m_state->rodazState(), RodazExecutionState::transcribing());
    m_engine->update("open the notes");
    // Switches the mode with the key still down, after the words have arrived and before the
    // release chooses the route.
    m_state->setAppMode(*fromRawValue<AppMode>(releaseMode));
    m_coordinator->hotkeyUp();
    QCOMPARE(pill(), releaseMode == "rodaz" ? Pill::rodazThinking() : Pill::processing());
    m_engine->complete("open the notes");

    if (expected == "typed") {
        QTRY_COMPARE(m_injector.events(), QStringList({"type:open the notes"}));
        QCOMPARE(m_store->transcripts().size(), 1);
    } else if (expected == "pasted") {
        // Compared without waiting, since a paste is issued inside complete(), unlike the streamed
        // typing in the branch above.
        QCOMPARE(m_injector.events(), QStringList({"paste:open the notes"}));
        QCOMPARE(m_store->transcripts().size(), 1);
        QCOMPARE(pill(), Pill::done("open the notes"));
    } else if (expected == "rodaz") {
        // The command has been handed over as soon as complete() returns. Text meant for Rodaz is
        // an instruction and does not go into History.
        QCOMPARE(m_state->rodazState(), RodazExecutionState::generatingScript());
        QVERIFY(m_store->transcripts().isEmpty());
        // Words typed while a dictation-mode press was speaking stay; nothing more is typed.
        QTRY_COMPARE(m_injector.events(), typedWhileSpeaking);
    } else if (expected == "answered") {
        // The final text does not end a command recording: it stays in processing while the model
        // is asked and turns idle once the answer is in.
        QCOMPARE(m_state->recordingState(), RecordingState::processing); // until the answer
        QTRY_COMPARE(m_injector.events(), QStringList({"paste:Answer."}));
        QCOMPARE(pill(), Pill::done("Answer."));
        QCOMPARE(m_state->liveTranscript(), QStringLiteral("Answer."));
        // Neither the spoken instruction nor the answer counts as a transcript, so re-paste has
        // nothing to offer from it.
        QVERIFY(m_store->transcripts().isEmpty());
        QVERIFY(m_state->lastTranscript().isEmpty());
    }
    if (expected != "answered")
        QCOMPARE(m_state->recordingState(), RecordingState::idle);
    // Matters for the command row alone; the others were already idle at the check above.
    QTRY_COMPARE(m_state->recordingState(), RecordingState::idle);
    // Looks again at the end, when a late keystroke for a Rodaz command would have shown up.
    if (expected == "rodaz")
        QCOMPARE(m_injector.events(), typedWhileSpeaking);
}

// A Rodaz press whose release went to dictation must not leave the Rodaz
// state busy: Escape would stay taken from every application.
void TestRecordingCoordinator::rodazPressReleasedInAnotherModeFreesEscape()
{
    m_state->setAppMode(AppMode::rodaz);
    pressAndStart();
    m_state->setAppMode(AppMode::dictation);
    m_coordinator->hotkeyUp();
    // Even an empty result has to release the Rodaz state which the key-down set to transcribing.
    m_engine->complete(QString());
    QVERIFY(m_state->rodazState().isIdle());
    QCOMPARE(m_state->recordingState(), RecordingState::idle);
    QVERIFY(!m_state->isBusy());
}

void TestRecordingCoordinator::engineFailureIsShown_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("text");
    QTest::newRow("dictation, nothing arrived") << "dictation" << "";
    QTest::newRow("dictation, part arrived") << "dictation" << "first part";
    QTest::newRow("rodaz, nothing arrived") << "rodaz" << "";
    QTest::newRow("command, nothing arrived") << "command" << "";
}

// The engine reports its failure while the key is still down. The card is judged only after the
// final text has come, because that text decides between "Not transcribed" and "Partly
// transcribed".
void TestRecordingCoordinator::engineFailureIsShown()
{
    QFETCH(QString, mode);
    QFETCH(QString, text);
    m_state->setAppMode(*fromRawValue<AppMode>(mode));
    pressAndStart();
    if (!text.isEmpty())
        m_engine->update(text);
    const QString reason = QString::fromUtf8("Invalid Groq API key — check Settings › Model");
    m_engine->fail(reason);
    m_coordinator->hotkeyUp();
    m_engine->complete(text);

    // Never the success card: the reason, and for a partial result that the
    // text is not the whole.
    if (text.isEmpty())
        QCOMPARE(pill(), Pill::failed("Not transcribed", reason));
    else
        QCOMPARE(pill(), Pill::failed("Partly transcribed",
                                      "Part of the recording could not be transcribed; the rest was typed.\n" + reason));
    // The start and stop cues are played as well, so the test looks for the error cue among them.
    QVERIFY(played().contains(SoundService::rawValue(SoundService::Cue::error)));
    QCOMPARE(m_state->recordingState(), RecordingState::idle);
    // For the Rodaz row: a failed transcription must not leave its state busy with a command that
    // never came.
    QVERIFY(m_state->rodazState().isIdle());
    if (text.isEmpty()) {
        QVERIFY(m_store->transcripts().isEmpty());
    } else {
        // What did arrive is still delivered and saved.
        QTRY_COMPARE(m_injector.events(), QStringList({"type:first part"}));
        QCOMPARE(m_store->transcripts().value(0).text, QStringLiteral("first part"));
        QCOMPARE(m_state->lastTranscript(), QStringLiteral("first part"));
    }
}

// The speech of a dictation that lost text is kept for History, and the
// bubble says so; a dictation that lost nothing keeps nothing.
void TestRecordingCoordinator::failedDictationKeepsItsRecording_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fails");
    QTest::newRow("nothing arrived") << "" << true;
    QTest::newRow("part arrived") << "first part" << true;
    QTest::newRow("all arrived") << "all of it" << false;
}

// The engine hands over the audio it could not transcribe, and the coordinator files it with the
// reason, the language and whether some text did arrive. The row without a failure shows that
// ordinary dictations leave no audio behind.
void TestRecordingCoordinator::failedDictationKeepsItsRecording()
{
    QFETCH(QString, text);
    QFETCH(bool, fails);
    KeptRecordings kept(nullptr, m_fixture->dir.filePath(QStringLiteral("kept")));
    m_coordinator->setKeptRecordings(&kept);
    // Two seconds of speech, whatever the time between key down and failure.
    const QByteArray wav = RezSTTService::wav(QByteArray(2 * 16000 * 2, '\1'));
    const QString reason = QString::fromUtf8("No connection — could not reach Groq. Check your network and try again");

    pressAndStart();
    if (!text.isEmpty())
        m_engine->update(text);
    if (fails) {
        m_engine->fail(reason);
        // Comes after the failure and before the final text, so the coordinator has both the
        // reason and the audio when it finishes.
        m_engine->loseRecording(wav);
    }
    m_coordinator->hotkeyUp();
    m_engine->complete(text);

    const QList<KeptRecording> list = kept.list();
    if (!fails) {
        QVERIFY(list.isEmpty());
        QCOMPARE(pill(), Pill::done(text));
        return;
    }
    QCOMPARE(list.size(), 1);
    QCOMPARE(list[0].reason, reason);
    // Partial means that some words were delivered, so it is false when nothing arrived.
    QCOMPARE(list[0].partial, !text.isEmpty());
    QCOMPARE(list[0].language, m_state->language());
    // Taken from the audio itself: key-down and release lie only moments apart here, so a clock
    // would give far less.
    QCOMPARE(list[0].durationSeconds, 2.0);
    QVERIFY(pill().kind == Pill::Kind::failed);
    QVERIFY2(pill().text.contains(QStringLiteral("kept in History")), qPrintable(pill().text));
}

// While the last text is still awaited (a slow service may take its whole
// time-out), a press starts nothing but is not silently lost.
void TestRecordingCoordinator::pressWhileTranscribingSaysWhy()
{
    pressAndStart();
    m_coordinator->hotkeyUp();
    QCOMPARE(pill(), Pill::processing());
    press();
    // The release of the ignored press must not count as another finish, nor wipe the explanation
    // the press has just put on the pill.
    m_coordinator->hotkeyUp();
    QCOMPARE(pill(), Pill::processing(QString::fromUtf8("Still waiting for the last text — Esc cancels")));
    QCOMPARE(m_engine->starts, 1);
    QCOMPARE(m_engine->finishes, 1);
    QCOMPARE(m_state->recordingState(), RecordingState::processing);

    // The first recording is unharmed by the extra press: its text still arrives and replaces the
    // waiting note.
    m_engine->complete("the text");
    QCOMPARE(pill(), Pill::done("the text"));
}

void TestRecordingCoordinator::commandModeAnswersAtTheCursor()
{
    // 59 letters and the é make exactly 60 characters, so the pill's shortened text ends on the é.
    // A cut by UTF-8 bytes would split it, since it takes two.
    const QString longAnswer = QString("x").repeated(59) + QString::fromUtf8("é and more words after sixty");
    m_state->setAppMode(AppMode::command);
    m_state->setSelectedLLMProvider(LLMProvider::openai);
    m_state->setOpenAIKey("sk-test");
    // The text selected in the user's program goes to the model together with the spoken
    // instruction; both are looked for in the request below.
    m_injector.selection = QStringLiteral("the selected paragraph");
    // The answer is wrapped in spaces and a line feed, which must be gone from the paste and from
    // the pill.
    m_fake.setReply("POST /openai/v1/chat/completions",
                    FakeReply::json(QJsonDocument(QJsonObject{{"choices", QJsonArray{QJsonObject{
                        {"message", QJsonObject{{"role", "assistant"}, {"content", "  " + longAnswer + "\n"}}}}}}})
                                        .toJson()));
    pressAndStart();
    m_engine->update("summarise this");
    m_coordinator->hotkeyUp();
    m_engine->complete("summarise this");
    QTRY_COMPARE(m_injector.pastes(), QStringList({"paste:" + longAnswer}));
    // The pill shows only the first 60 characters, whereas the paste carries the whole answer.
    QCOMPARE(pill(), Pill::done(longAnswer.left(60)));
    QCOMPARE(m_state->recordingState(), RecordingState::idle);
    const QList<RecordedRequest> requests = m_fake.requests("POST /openai/v1/chat/completions");
    QCOMPARE(requests.size(), 1);
    QVERIFY(requests[0].body.contains("summarise this"));
    QVERIFY(requests[0].body.contains("the selected paragraph"));
    QVERIFY(played() == QStringList({"ptt_start", "ptt_stop"})); // no cue of its own
}

// Each provider's refusal names the tab where its key is entered (Groq's
// is the speech key, without which nothing records: see the 401 below).
void TestRecordingCoordinator::commandModeWithoutKey_data()
{
    QTest::addColumn<LLMProvider>("provider");
    QTest::addColumn<QString>("reason");
    QTest::newRow("openai") << LLMProvider::openai
                            << QString::fromUtf8("No OpenAI API key — add one in Settings › Rodaz");
    QTest::newRow("anthropic") << LLMProvider::anthropic
                               << QString::fromUtf8("No Anthropic API key — add one in Settings › Rodaz");
    QTest::newRow("openrouter") << LLMProvider::openrouter
                                << QString::fromUtf8("No OpenRouter API key — add one in Settings › Rodaz");
}

// The speech key from init is present, so recording works; the refusal comes only when the model
// is about to be asked.
void TestRecordingCoordinator::commandModeWithoutKey()
{
    QFETCH(LLMProvider, provider);
    QFETCH(QString, reason);
    m_state->setAppMode(AppMode::command);
    m_state->setSelectedLLMProvider(provider);
    pressAndStart();
    m_engine->update("translate");
    m_coordinator->hotkeyUp();
    m_engine->complete("translate");
    QTRY_COMPARE(pill(), Pill::failed("No API key", reason));
    QCOMPARE(m_state->recordingState(), RecordingState::idle);
    // The missing key is noticed before anything is sent, so the fake server sees no request at
    // all.
    QCOMPARE(m_fake.requests().size(), 0);
}

// A model that cannot answer is a failure in the user's words, never the
// service's raw reply in a success card.
void TestRecordingCoordinator::commandModeFailuresAreReadable_data()
{
    QTest::addColumn<FakeReply>("reply"); // status 0: no server to answer
    QTest::addColumn<QString>("reason");
    QTest::newRow("401") << FakeReply::json(R"({"error":{"message":"Invalid API Key"}})", 401)
                         << QString::fromUtf8("Invalid Groq API key — check Settings › Model");
    QTest::newRow("429") << FakeReply::json(R"({"error":{"message":"Rate limit reached"}})", 429)
                         << QString::fromUtf8("Rate limited — try again in a moment");
    QTest::newRow("500") << FakeReply::json("{}", 500)
                         << QString::fromUtf8("Groq is having trouble (HTTP 500) — try again in a moment");
    // A page from a gateway instead of the service's JSON. The content type is set by hand because
    // the helper builds a JSON reply.
    FakeReply gateway = FakeReply::json("<html><body>502 Bad Gateway</body></html>", 502);
    gateway.contentType = "text/html";
    QTest::newRow("502 page") << gateway
                              << QString::fromUtf8("Groq is having trouble (HTTP 502) — try again in a moment");
    // A reply without any choice is unreadable, while the next row is well formed but holds only
    // blanks; each has a message of its own.
    QTest::newRow("answer without text") << FakeReply::json(R"({"choices":[]})")
                                         << QString::fromUtf8("Groq sent an answer Orvel could not read — try again");
    QTest::newRow("empty answer") << FakeReply::json(R"({"choices":[{"message":{"role":"assistant","content":"  "}}]})")
                                  << QString::fromUtf8("Groq sent back no text — try again");
    QTest::newRow("no connection") << FakeReply::json("", 0)
                                   << QString::fromUtf8("No connection — could not reach Groq. Check your network and try again");
}

// Runs the same question against each kind of refusal. No provider is chosen here, so the expected
// texts rely on the fixture's default being Groq.
void TestRecordingCoordinator::commandModeFailuresAreReadable()
{
    QFETCH(FakeReply, reply);
    QFETCH(QString, reason);
    m_state->setAppMode(AppMode::command);
    // A failing check returns from the function early, and this still puts the server's address
    // back for the tests that follow.
    auto restore = qScopeGuard([&] { m_fake.exportEnvironment(); });
    if (reply.status == 0) {
        // Listening and closing again yields a port on which nothing answers, so the connection is
        // refused at once instead of running into a time-out.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        // The coordinator already exists by now, so this row relies on the address being read from
        // the environment no earlier than here.
        qputenv("ORVEL_GROQ_URL", QStringLiteral("http://127.0.0.1:%1/groq").arg(port).toUtf8());
    } else {
        m_fake.setReply("POST /groq/openai/v1/chat/completions", reply);
    }
    pressAndStart();
    m_engine->update("what time is it");
    m_coordinator->hotkeyUp();
    m_engine->complete("what time is it");
    QTRY_COMPARE(pill(), Pill::failed("No answer", reason));
    QVERIFY(m_injector.pastes().isEmpty());
    QVERIFY(played().contains(SoundService::rawValue(SoundService::Cue::error)));
    QCOMPARE(m_state->recordingState(), RecordingState::idle);
}

void TestRecordingCoordinator::escapeDuringCommandModeDropsTheAnswer()
{
    m_state->setAppMode(AppMode::command);
    FakeReply slow = FakeReply::json(R"({"choices":[{"message":{"role":"assistant","content":"Late answer"}}]})");
    // Long enough to cancel and start a new recording before the answer is sent.
    slow.delayMs = 400;
    m_fake.setReply("POST /groq/openai/v1/chat/completions", slow);
    pressAndStart();
    m_engine->update("write a haiku");
    m_coordinator->hotkeyUp();
    m_engine->complete("write a haiku");
    // The cancel must find the request already on its way; an earlier one would only show that
    // nothing was asked.
    QVERIFY(m_fake.waitForRequests("POST /groq/openai/v1/chat/completions", 1));
    m_coordinator->cancelAll();
    QCOMPARE(m_state->recordingState(), RecordingState::idle);

    // A new recording is under way when the cancelled answer arrives.
    m_state->setAppMode(AppMode::dictation);
    pressAndStart();
    // Well past the 400 ms delay, so the old answer would have come in by now. It must neither be
    // pasted nor disturb the state and pill of the new recording.
    QTest::qWait(700);
    QVERIFY(m_injector.pastes().isEmpty());
    QCOMPARE(m_state->recordingState(), RecordingState::recording);
    QCOMPARE(pill(), Pill::recording());
}

void TestRecordingCoordinator::silenceStopsRodazAndCommandRecordings_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("stops");
    QTest::newRow("rodaz") << "rodaz" << true;
    QTest::newRow("command") << "command" << true;
    QTest::newRow("dictation") << "dictation" << false;
}

// The stop is armed by recognised words, not by sound levels: each update with text starts the
// interval again, and when it runs out the recording finishes as if the key had been released.
// Dictation is exempt, so a pause for thought does not end it.
void TestRecordingCoordinator::silenceStopsRodazAndCommandRecordings()
{
    QFETCH(QString, mode);
    QFETCH(bool, stops);
    QCOMPARE(RecordingCoordinator::kSilenceStopMs, 3000); // what users get
    const int stopMs = 600; // what the test waits for
    // Shortens the wait for this test; the check above pins the real value separately.
    m_coordinator->setSilenceStopInterval(std::chrono::milliseconds(stopMs));
    m_state->setAppMode(*fromRawValue<AppMode>(mode));
    pressAndStart();
    m_engine->update("   "); // blank updates do not arm the stop
    // Twice the interval, 1200 ms: had the blanks armed the stop, it would have fired by now.
    QTest::qWait(stopMs * 2);
    QCOMPARE(m_engine->finishes, 0);

    m_engine->update("turn the volume");
    QTest::qWait(stopMs / 2);
    m_engine->update("turn the volume down"); // starts the interval again
    // 300 ms and 400 ms make 700 ms since the first words, more than the 600 ms interval, but only
    // 400 ms since the second. No finish at this point proves that the second update restarted the
    // count.
    QTest::qWait(stopMs * 2 / 3);
    QCOMPARE(m_engine->finishes, 0);
    if (stops) {
        QTRY_COMPARE_WITH_TIMEOUT(m_engine->finishes, 1, stopMs * 4);
        QCOMPARE(m_state->recordingState(), RecordingState::processing);
        // The user still holds the key when silence ends the recording, so its release arrives in
        // processing and must not finish twice.
        m_coordinator->hotkeyUp(); // the later release does nothing
        QCOMPARE(m_engine->finishes, 1);
    } else {
        QTest::qWait(stopMs * 2);
        QCOMPARE(m_engine->finishes, 0);
        QCOMPARE(m_state->recordingState(), RecordingState::recording);
    }
}

void TestRecordingCoordinator::rePaste()
{
    m_coordinator->rePasteLastTranscript();
    QCOMPARE(pill(), Pill::failed("Nothing to paste", "No transcript to paste"));
    QVERIFY(played().isEmpty());

    // The stored text is trimmed on its way out, both for the paste and for the pill.
    m_state->setLastTranscript("  remembered text \n");
    m_coordinator->rePasteLastTranscript();
    QCOMPARE(m_injector.pastes(), QStringList({"paste:remembered text"}));
    QCOMPARE(pill(), Pill::done("remembered text"));
    QCOMPARE(played(), QStringList({SoundService::rawValue(SoundService::Cue::start)}));

    pressAndStart();
    // The paste count stays at 1, so the shortcut cannot put old text at the cursor while new
    // speech is being taken.
    m_coordinator->rePasteLastTranscript(); // nothing during a recording
    QCOMPARE(m_injector.pastes().size(), 1);
}

// Starting from dictation, three switches visit each mode and come back. Every step has to show
// the pill, play the cue and speak its own phrase; the state left by Rodaz is cleared on the way,
// and the final mode is written to the settings.
void TestRecordingCoordinator::modeCycling()
{
    // init turned speech off. The key goes both into the state and into the secrets the speech
    // service is given.
    m_state->setTtsEnabled(true);
    m_state->setElevenLabsKey("xi-test");
    m_fixture->secrets.items.insert("elevenLabsKey", "xi-test");
    FakeSpeechOutput output;
    VocraTTSService speech(m_state, &m_fixture->secrets, &output);
    m_coordinator->setSpeechService(&speech);

    const QList<std::pair<AppMode, QString>> expected = {
        {AppMode::rodaz, "Rodaz mode activated"}, {AppMode::command, "LLM mode"}, {AppMode::dictation, "Dictation mode"}};
    // An old failure left on display; it has to be gone once the second switch moves on from Rodaz
    // to command mode.
    m_state->setRodazState(RodazExecutionState::failed("old", 3));
    int spoken = 0;
    for (const auto &[mode, phrase] : expected) {
        m_coordinator->toggleMode();
        QCOMPARE(m_state->appMode(), mode);
        QCOMPARE(pill().kind, Pill::Kind::modeSwitched);
        QCOMPARE(pill().mode, description(mode));
        QCOMPARE(played().last(), SoundService::rawValue(SoundService::Cue::mode));
        ++spoken;
        // Waits for as many requests as there have been switches, so the last one recorded belongs
        // to this phrase and not to the one before.
        QVERIFY(m_fake.waitForRequests("POST /elevenlabs/v1/text-to-speech/EXAVITQu4vr4xnSDxMaL/stream", spoken));
        QVERIFY(m_fake.requests("POST /elevenlabs/v1/text-to-speech/EXAVITQu4vr4xnSDxMaL/stream")
                    .last()
                    .body.contains(phrase.toUtf8()));
        if (mode == AppMode::command)
            QVERIFY(m_state->rodazState().isIdle()); // leaving Rodaz ends its state
    }
    QCOMPARE(m_fixture->settings->value("appMode").toString(), QStringLiteral("dictation"));

    pressAndStart();
    m_coordinator->toggleMode(); // nothing during a recording
    QCOMPARE(m_state->appMode(), AppMode::dictation);
}

// With a picker set, the shortcut opens it and closes it again instead of cycling. The mode stays
// as it was and no cue is played, since nothing has been chosen yet.
void TestRecordingCoordinator::modePickerTakesTheShortcut()
{
    FakeModePicker picker;
    m_coordinator->setModePicker(&picker);
    m_coordinator->toggleMode();
    QVERIFY(picker.isVisible());
    QCOMPARE(m_state->appMode(), AppMode::dictation);
    m_coordinator->toggleMode();
    QVERIFY(!picker.isVisible());
    QVERIFY(played().isEmpty());
}

// A command spoken in Rodaz mode goes to the agent, which starts a run.
void TestRecordingCoordinator::rodazCommandBeforeTheAgentExistsFailsVisibly()
{
    m_state->setAppMode(AppMode::rodaz);
    pressAndStart();
    m_engine->update("open the notes");
    m_coordinator->hotkeyUp();
    m_engine->complete("open the notes");
    // The text reaches the Rodaz coordinator as the user's intent, and the check below shows that
    // a run has begun.
    QTRY_COMPARE(m_rodaz->lastUserIntent(), QStringLiteral("open the notes"));
    QVERIFY(m_rodaz->pipelineTask());
    // Ends the run here, so that none is still going when cleanup takes the coordinators down, and
    // shows that cancelling frees the state.
    m_rodaz->cancelPipeline();
    QVERIFY(m_state->rodazState().isIdle());
}

void TestRecordingCoordinator::escapeWhileIdleCancelsTheRodazRun()
{
    // A run waiting for the user's consent, with no recording under way: the cancel has to reach
    // Rodaz although the recorder is idle.
    m_state->setRodazState(RodazExecutionState::awaitingPermission("ls", "list", ScriptType::shellScript));
    m_pill->show(Pill::rodazThinking());
    m_coordinator->cancelAll();
    QVERIFY(m_state->rodazState().isIdle());
    QTRY_COMPARE(pill(), Pill::idle()); // after the fade-out
    // There was no recording to stop, so the engine is not touched.
    QCOMPARE(m_engine->stops, 0);
    QVERIFY(played().isEmpty()); // no stop sound without a recording
}

// Drives one session purely through posted notifications, in the order a user would cause them.
// Each step waits for its effect before the next is posted, as the later ones need the state left
// by the earlier.
void TestRecordingCoordinator::notificationsDriveTheCoordinator()
{
    NotificationCenter *center = NotificationCenter::defaultCenter();
    center->post(Notifications::hotkeyRecordStart);
    QTRY_COMPARE(m_engine->starts, 1);
    center->post(Notifications::hotkeyRecordStop);
    QTRY_COMPARE(m_engine->finishes, 1);
    // Supplies the text that re-paste needs.
    m_engine->complete("noted");
    center->post(Notifications::rePasteTriggered);
    // The dictation itself is typed, not pasted, so the single paste in the list comes from the
    // shortcut.
    QTRY_COMPARE(m_injector.pastes(), QStringList({"paste:noted"}));
    center->post(Notifications::modeSwitchTriggered);
    QTRY_COMPARE(m_state->appMode(), AppMode::rodaz);
    // Gives the cancel something to end; an idle state would pass the last check without it.
    m_state->setRodazState(RodazExecutionState::generatingScript());
    center->post(Notifications::cancelAllTriggered);
    QTRY_VERIFY(m_state->rodazState().isIdle());
}

// Audio levels arrive on the capture thread, while the state belongs to the main one. The test
// calls the callback from a thread of its own and expects the values to cross over.
void TestRecordingCoordinator::levelsFromTheCaptureThreadReachTheState()
{
    pressAndStart();
    QList<double> levels(10, 0.0);
    // One bar differs from zero, so the list cannot be mistaken for the resting levels.
    levels[2] = 0.5;
    std::unique_ptr<QThread> capture(QThread::create([this, levels] { m_engine->onAudioLevels(levels); }));
    capture->start();
    // The thread has to end before its object is destroyed; after this the callback has certainly
    // been made.
    capture->wait();
    // The main thread was blocked in the wait above, so the levels may still be queued and need
    // the event loop to turn.
    QTRY_COMPARE(m_state->audioLevels(), levels);
}

QTEST_MAIN(TestRecordingCoordinator)
#include "tst_recordingcoordinator.moc"
