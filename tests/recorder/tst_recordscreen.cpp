// The record screen's decisions with a fake engine, command mode, Rodaz and
// clock: Return by mode and state, the silence stop of Rodaz and command
// recordings, saving and the hand-off, command mode, a language change, the
// shortcut's recordings left alone, Escape, leaving, and the banner.

#include "../window/ManualScheduler.h"
#include "Models/ModelStore.h"
#include "Models/NotificationCenter.h"
#include "NotingRodazServices.h"
#include "Services/Rez/TranscriptionService.h"
#include "StateFixture.h"
#include "Views/Recorder/RecordScreenController.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

namespace {

// Stands in for the speech engine: it counts starts and stops, and the test plays the recogniser
// by calling update() and fail().
class FakeTranscription : public TranscriptionService
{
public:
    int starts = 0;
    int stops = 0;

    void startStreaming(const AppState &) override
    {
        ++starts;
        // A new start clears the last error, which is how an engine error leaves the banner when
        // recording begins again.
        setError(std::nullopt);
    }
    // Does nothing and does not call back: the screen's stops are counted in stopStreaming().
    void finishStreaming(double, std::function<void(const QString &)>) override {}
    void stopStreaming() override { ++stops; }

    void update(const QString &text)
    {
        // Checked because a test may send a result after the screen has dropped its recording,
        // when no callback need be set.
        if (onTranscriptUpdate)
            onTranscriptUpdate(text, true);
    }
    void fail(const QString &error) { setError(error); }
};

} // namespace

// init() builds a new state, store, engine and screen for every test and data row. The screen's
// services are lambdas that write into the fields below, so a test acts on the screen and then
// reads what it sent, copied, played or asked for. Time stands still unless a test moves it.
class TestRecordScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void returnKey_data();
    void returnKey();
    void silenceStop_data();
    void silenceStop();
    void savesWhatWasSaidWithItsDuration();
    void blankResultSavesNothing();
    void commandMode_data();
    void commandMode();
    void pendingAnswerOutlivesTheScreen_data();
    void pendingAnswerOutlivesTheScreen();
    void languageChangeRestartsTheRecording();
    void shortcutRecordingIsNeverTouched();
    void escapeAbortsTheScreensOwnRecording();
    void leavingSavesWithoutHandingOn_data();
    void leavingSavesWithoutHandingOn();
    void missingKeyPointsToTheModelPage();
    void missingKeyBannerGoesWithItsCause();
    void engineErrorsShowUntilDismissedOrRestarted();
    void unsavedTranscriptIsToasted();
    void clearInRodazModeCancelsARun_data();
    void clearInRodazModeCancelsARun();
    void copyShowsFeedbackForAWhile();
    void levelsReachTheSharedState();
    void shortcutDictationShowsTheTranscript();
    void dictationToggle();
    void suggestionsComeFromInstalledApps();
    void nothingIsSentWhileARunIsUnderWay();

private:
    void start();
    QList<Transcript> saved() const { return m_store->transcripts(); }

    std::unique_ptr<StateFixture> m_fixture;
    AppState *m_state = nullptr;
    // One folder for the whole run; init() gives each store a file of its own inside it.
    QTemporaryDir m_dir;
    std::unique_ptr<ModelStore> m_store;
    std::unique_ptr<FakeTranscription> m_engine;
    // Runs the screen's delayed work when advanced. m_now is separate and dates the recordings:
    // moving one does not move the other.
    ManualScheduler m_clock;
    QDateTime m_now;
    std::unique_ptr<RecordScreenController> m_screen;

    QStringList m_toRodaz;
    int m_rodazCancels = 0;
    QStringList m_sounds;
    QStringList m_clipboard;
    QStringList m_installedApps;
    // The command request last made, its completion and the object it is tied to. The test answers
    // by calling m_answer when it chooses; the context becomes null by itself when that object is
    // deleted.
    std::optional<CommandModeService::Request> m_request;
    CommandModeService::Completion m_answer;
    QPointer<QObject> m_requestContext;
};

void TestRecordScreen::init()
{
    m_fixture = std::make_unique<StateFixture>();
    m_state = m_fixture->make();
    // Without this key startRecording() refuses, so the tests for a missing key empty it again.
    m_state->setGroqKey(QStringLiteral("gsk_test"));
    m_state->setLanguage(TranscriptionLanguage::english);
    m_store = std::make_unique<ModelStore>();
    QString error;
    // The name joins the row's tag and the test function, so every row opens an empty store and
    // counts of saved transcripts start at zero. Tests without rows have a null tag, which adds
    // nothing.
    QVERIFY2(m_store->open(m_dir.filePath(QStringLiteral("store-%1.sqlite").arg(QTest::currentDataTag()
                                                                              + QString::fromLatin1(QTest::currentTestFunction()))),
                           &error),
             qPrintable(error));
    m_engine = std::make_unique<FakeTranscription>();
    // A new scheduler also drops the delayed work that the previous test left waiting.
    m_clock = ManualScheduler();
    m_now = QDateTime(QDate(2026, 5, 1), QTime(10, 0));
    m_toRodaz.clear();
    m_rodazCancels = 0;
    m_sounds.clear();
    m_clipboard.clear();
    m_installedApps.clear();
    m_request.reset();
    m_answer = nullptr;
    m_requestContext = nullptr;

    m_screen = std::make_unique<RecordScreenController>();
    m_screen->setTranscription(m_engine.get());
    m_screen->setScheduler(m_clock.function());
    m_screen->setClock([this] { return m_now; });
    // The services go by position: the selected text, the command request, the clipboard, the
    // start and stop sounds, and the installed apps.
    m_screen->setServices({
        [] { return std::optional<QString>(QStringLiteral("selected words")); },
        [this](const CommandModeService::Request &request, QObject *context, CommandModeService::Completion done) {
            // The request is kept, not answered, so that a test can look at the state while the
            // answer is still outstanding, or remove the screen first.
            m_request = request;
            m_requestContext = context;
            m_answer = std::move(done);
        },
        [this](const QString &text) { m_clipboard << text; },
        [this](bool start) { m_sounds << (start ? QStringLiteral("start") : QStringLiteral("stop")); },
        [this] { return m_installedApps; },
    });
    m_screen->setRodazHandler([this](const QString &text) { m_toRodaz << text; });
    // Counts the call and puts the shared state back to idle, which the clear test then finds
    // there.
    m_screen->setRodazCanceller([this] {
        ++m_rodazCancels;
        m_state->setRodazState(RodazExecutionState::idle());
    });
    m_screen->setAppState(m_state);
    m_screen->setModelContainer(m_store.get());
}

void TestRecordScreen::cleanup()
{
    // The screen goes first: when it is destroyed while recording it stops the engine and saves to
    // the store, so both must still exist.
    m_screen.reset();
    m_engine.reset();
    m_store.reset();
}

// Checks ownership as well as the shared state, because the shared state also says recording when
// the global shortcut is the one recording.
void TestRecordScreen::start()
{
    m_screen->startRecording();
    QVERIFY(m_screen->ownsRecording());
    QCOMPARE(m_state->recordingState(), RecordingState::recording);
}

void TestRecordScreen::returnKey_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("recording");
    QTest::addColumn<bool>("rodazBusy");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("live");
    // "submit": the typed text went to Rodaz; "send": the live text did;
    // "start" or "stop": the screen's recording.
    QTest::addColumn<QString>("outcome");

    QTest::newRow("rodaz: typed text goes first") << "rodaz" << false << false << " open mail " << "hello" << "submit";
    QTest::newRow("rodaz: else the transcript") << "rodaz" << false << false << "" << "hello" << "send";
    QTest::newRow("rodaz: spaces are nothing, so record") << "rodaz" << false << false << "   " << " " << "start";
    QTest::newRow("rodaz: a run under way records") << "rodaz" << false << true << "open mail" << "hello" << "start";
    QTest::newRow("rodaz: recording stops") << "rodaz" << true << false << "open mail" << "" << "stop";
    QTest::newRow("dictation: records") << "dictation" << false << false << "typed" << "hello" << "start";
    QTest::newRow("dictation: stops") << "dictation" << true << false << "" << "" << "stop";
    QTest::newRow("llm: records") << "command" << false << false << "typed" << "hello" << "start";
    QTest::newRow("llm: stops") << "command" << true << false << "" << "" << "stop";
}

// Puts the screen into the row's situation, presses Return once and checks the one outcome. The
// counts of starts, stops and texts sent tell the outcomes apart.
void TestRecordScreen::returnKey()
{
    QFETCH(QString, mode);
    QFETCH(bool, recording);
    QFETCH(bool, rodazBusy);
    QFETCH(QString, typed);
    QFETCH(QString, live);
    QFETCH(QString, outcome);

    // The optional is dereferenced unchecked, so the mode in a row must be a valid raw value.
    m_state->setAppMode(*fromRawValue<AppMode>(mode));
    if (rodazBusy)
        m_state->setRodazState(RodazExecutionState::generatingScript());
    // A recording begins with an empty transcript, so the live text is set just for the rows that
    // are not recording.
    if (recording)
        start();
    else
        m_state->setLiveTranscript(live);
    m_screen->setRodazTextInput(typed);

    m_screen->handleReturn();

    if (outcome == QLatin1String("submit")) {
        // The text is trimmed on its way out: " open mail " arrives as "open mail". The field is
        // then emptied and the waiting transcript is not sent.
        QCOMPARE(m_toRodaz, QStringList{typed.trimmed()});
        QCOMPARE(m_screen->rodazTextInput(), QString());
        QCOMPARE(m_engine->starts, 0);
    } else if (outcome == QLatin1String("send")) {
        QCOMPARE(m_toRodaz, QStringList{live.trimmed()});
        // Sending the transcript leaves the field as it was.
        QCOMPARE(m_screen->rodazTextInput(), typed);
        QCOMPARE(m_engine->starts, 0);
    } else if (outcome == QLatin1String("start")) {
        QCOMPARE(m_engine->starts, 1);
        QVERIFY(m_screen->ownsRecording());
        // The old live text is gone, so the new recording does not add to it.
        QCOMPARE(m_state->liveTranscript(), QString());
        QVERIFY(m_toRodaz.isEmpty());
    } else {
        QCOMPARE(m_engine->stops, 1);
        QVERIFY(!m_screen->ownsRecording());
        // This holds in command mode too: nothing was said, so there is no request to wait for and
        // the state skips processing.
        QCOMPARE(m_state->recordingState(), RecordingState::idle);
    }
}

void TestRecordScreen::silenceStop_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("stops");
    QTest::newRow("dictation never stops by itself") << "dictation" << false;
    QTest::newRow("rodaz stops after 3 s") << "rodaz" << true;
    QTest::newRow("llm stops after 3 s") << "command" << true;
}

// The same sequence of texts and pauses runs in each mode; the row says whether it ends the
// recording.
void TestRecordScreen::silenceStop()
{
    QFETCH(QString, mode);
    QFETCH(bool, stops);
    m_state->setAppMode(*fromRawValue<AppMode>(mode));
    start();

    // Blank text arms nothing; each new text pushes the stop further.
    m_engine->update(QStringLiteral("   "));
    m_clock.advance(5000);
    QVERIFY(m_screen->ownsRecording());
    m_engine->update(QStringLiteral("open"));
    m_clock.advance(2000);
    m_engine->update(QStringLiteral("open the mail"));
    // The stop is counted from the latest text. "open" came at 5000 ms and alone would stop at
    // 8000; the longer text at 7000 moves that to 10000. At 9999 the recording still runs, and one
    // millisecond later it ends.
    m_clock.advance(2999);
    QVERIFY(m_screen->ownsRecording());
    m_clock.advance(1);
    QCOMPARE(!m_screen->ownsRecording(), stops);
    // A minute more changes nothing: dictation keeps recording, and a stopped recording is not
    // stopped or handed on a second time.
    m_clock.advance(60000);
    QCOMPARE(!m_screen->ownsRecording(), stops);

    // One entry, the full latest text: the earlier "open" was not sent by itself.
    if (mode == QLatin1String("rodaz"))
        QCOMPARE(m_toRodaz, QStringList{"open the mail"});
    if (mode == QLatin1String("command"))
        QVERIFY(m_request.has_value());
    // Both modes that stop also save, once.
    if (stops)
        QCOMPARE(saved().size(), 1);
}

void TestRecordScreen::savesWhatWasSaidWithItsDuration()
{
    start();
    m_engine->update(QStringLiteral("  hello there "));
    // The duration comes from the clock given to setClock(): 2500 ms between start and stop are
    // saved as 2.5 seconds.
    m_now = m_now.addMSecs(2500);
    m_screen->stopRecording();

    const QList<Transcript> transcripts = saved();
    QCOMPARE(transcripts.size(), 1);
    // The saved text is trimmed, while the live transcript checked below keeps its spaces.
    QCOMPARE(transcripts.first().text, QStringLiteral("hello there"));
    QCOMPARE(transcripts.first().durationSeconds, 2.5);
    QCOMPARE(transcripts.first().language, QStringLiteral("english"));
    QCOMPARE(m_sounds, (QStringList{"start", "stop"}));
    // Stopping sets every level bar back to zero, so the meter does not freeze at the last sound.
    QCOMPARE(m_state->audioLevels(), QList<double>(AppState::kLevelBarCount, 0.0));
    // A dictation made here is shown, not typed or sent anywhere.
    QVERIFY(m_toRodaz.isEmpty());
    QVERIFY(m_clipboard.isEmpty());
    QCOMPARE(m_state->liveTranscript(), QStringLiteral("  hello there "));
}

void TestRecordScreen::blankResultSavesNothing()
{
    // Rodaz mode, since there a stop would also hand the text on: white space must be neither
    // saved nor sent.
    m_state->setAppMode(AppMode::rodaz);
    start();
    m_engine->update(QStringLiteral(" \n "));
    m_screen->stopRecording();
    QVERIFY(saved().isEmpty());
    QVERIFY(m_toRodaz.isEmpty());
    QCOMPARE(m_state->recordingState(), RecordingState::idle);
}

void TestRecordScreen::commandMode_data()
{
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("copied");

    // An answer is trimmed, shown and copied. A blank one leaves the spoken command on show, and a
    // failure shows its message; neither touches the clipboard.
    QTest::newRow("answer") << true << "  Bonjour \n" << "Bonjour" << QStringList{"Bonjour"};
    QTest::newRow("blank answer") << true << "   " << "translate hello" << QStringList();
    QTest::newRow("failure") << false << "" << "Error: no network" << QStringList();
}

void TestRecordScreen::commandMode()
{
    QFETCH(bool, ok);
    QFETCH(QString, answer);
    QFETCH(QString, shown);
    QFETCH(QStringList, copied);

    m_state->setAppMode(AppMode::command);
    // The model that answers has its own provider and key, apart from the Groq key set in init()
    // that recording needs. The request must carry the chosen pair.
    m_state->setSelectedLLMProvider(LLMProvider::anthropic);
    m_state->setAnthropicKey(QStringLiteral("sk-ant"));
    start();
    m_engine->update(QStringLiteral("translate hello"));
    m_screen->stopRecording();

    // The command counts as processing from the stop until m_answer is called below.
    QCOMPARE(m_state->recordingState(), RecordingState::processing);
    QVERIFY(m_request.has_value());
    QCOMPARE(m_request->prompt, QStringLiteral("translate hello"));
    QCOMPARE(m_request->selectedText, std::optional<QString>(QStringLiteral("selected words")));
    QCOMPARE(m_request->provider, LLMProvider::anthropic);
    QCOMPARE(m_request->apiKey, QStringLiteral("sk-ant"));
    // Nothing starts over a command waiting for its answer.
    m_screen->handleReturn();
    QCOMPARE(m_engine->starts, 1);

    // The completion takes either a value or an error. The checks below run straight after it, so
    // its effects must be there when it returns.
    if (ok)
        m_answer(LLMResult<QString>(answer));
    else
        m_answer(LLMResult<QString>(PlatformError{PlatformError::Kind::transport, QStringLiteral("no network")}));

    QCOMPARE(m_state->liveTranscript(), shown);
    QCOMPARE(m_clipboard, copied);
    // Whatever lands on the clipboard is announced.
    QCOMPARE(m_state->toastMessage().has_value(), !copied.isEmpty());
    QCOMPARE(m_state->recordingState(), RecordingState::idle);
    // The spoken command is what is saved.
    QCOMPARE(saved().size(), 1);
    QCOMPARE(saved().first().text, QStringLiteral("translate hello"));
}

void TestRecordScreen::pendingAnswerOutlivesTheScreen_data()
{
    QTest::addColumn<QString>("outcome"); // "answer", "failure" or "escape"
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("copied");

    QTest::newRow("answer") << "answer" << "Bonjour" << QStringList{"Bonjour"};
    QTest::newRow("failure") << "failure" << "Error: no network" << QStringList();
    QTest::newRow("escape before the answer") << "escape" << "" << QStringList();
}

// Removes the screen while its command is waiting, then lets the answer come, lets it fail or
// cancels it. The shared state must return to idle in each case, or the next recording could not
// start.
void TestRecordScreen::pendingAnswerOutlivesTheScreen()
{
    QFETCH(QString, outcome);
    QFETCH(QString, shown);
    QFETCH(QStringList, copied);

    m_state->setAppMode(AppMode::command);
    start();
    m_engine->update(QStringLiteral("translate hello"));
    m_screen->stopRecording();
    QCOMPARE(m_state->recordingState(), RecordingState::processing);

    // The user goes to another tab while the model thinks.
    m_screen.reset();
    // No event loop runs here, so objects given to deleteLater() would linger. Deleting them now
    // shows whether the request's context really survives the screen.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY2(m_requestContext, "the request went with the screen and can never answer");

    if (outcome == QLatin1String("escape")) {
        // Escape: the recording coordinator returns the shared state to idle.
        m_state->setRecordingState(RecordingState::idle);
        m_state->setLiveTranscript(QString());
        // Going idle has the waiting request's context deleted later; this carries the deletion
        // out so that the null check can see it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY2(!m_requestContext, "the cancelled request is still running");
    } else if (outcome == QLatin1String("answer")) {
        m_answer(LLMResult<QString>(QStringLiteral(" Bonjour\n")));
    } else {
        m_answer(LLMResult<QString>(PlatformError{PlatformError::Kind::transport, QStringLiteral("no network")}));
    }

    QCOMPARE(m_state->recordingState(), RecordingState::idle);
    QCOMPARE(m_state->liveTranscript(), shown);
    QCOMPARE(m_clipboard, copied);
    // The message about the clipboard reaches the user although the screen that asked is gone.
    QCOMPARE(m_state->toastMessage().has_value(), !copied.isEmpty());

    // A fresh screen records again, as push-to-talk does from idle.
    m_screen = std::make_unique<RecordScreenController>();
    // This screen gets just the engine, the state and the store, without the fake services and
    // clocks. That is enough to begin recording.
    m_screen->setTranscription(m_engine.get());
    m_screen->setAppState(m_state);
    m_screen->setModelContainer(m_store.get());
    start();
}

// Changing the language during the screen's own recording throws away what was heard and listens
// again, without saving the part already said.
void TestRecordScreen::languageChangeRestartsTheRecording()
{
    start();
    m_engine->update(QStringLiteral("bonjour"));
    m_state->setLanguage(TranscriptionLanguage::french);

    // One stop between two starts. The sounds show two starts and no stop, because the user did
    // not end the recording.
    QCOMPARE(m_engine->stops, 1);
    QCOMPARE(m_engine->starts, 2);
    QCOMPARE(m_sounds, (QStringList{"start", "start"}));
    QCOMPARE(m_state->liveTranscript(), QString());
    QCOMPARE(m_state->recordingState(), RecordingState::recording);
    QVERIFY(saved().isEmpty());

    // Without a recording of its own the screen does nothing.
    m_screen->stopRecording();
    m_state->setLanguage(TranscriptionLanguage::german);
    // Still the two starts from before: after the stop the screen has no recording to begin again.
    QCOMPARE(m_engine->starts, 2);
}

void TestRecordScreen::shortcutRecordingIsNeverTouched()
{
    // The recording coordinator of the global shortcut is recording.
    m_state->setAppMode(AppMode::rodaz);
    // The state says recording, but the screen did not start it and so does not own it. Each call
    // below would otherwise start, stop, save or send something.
    m_state->setRecordingState(RecordingState::recording);
    m_state->setLiveTranscript(QStringLiteral("half a sentence"));

    m_screen->handleReturn();
    m_screen->toggleRecording();
    m_screen->startRecording();
    m_screen->stopRecording();
    // Twice, to cover both directions: turning dictation off must not stop this recording, and
    // turning it on must not start another.
    m_screen->toggleDictation();
    m_screen->toggleDictation();
    m_state->setLanguage(TranscriptionLanguage::french);
    m_screen->leave();

    QCOMPARE(m_state->recordingState(), RecordingState::recording);
    QCOMPARE(m_state->liveTranscript(), QStringLiteral("half a sentence"));
    // The state and the text could look right after a stop and a quick restart; the two counts
    // rule that out.
    QCOMPARE(m_engine->starts, 0);
    QCOMPARE(m_engine->stops, 0);
    QVERIFY(m_sounds.isEmpty());
    QVERIFY(saved().isEmpty());
    QVERIFY(m_toRodaz.isEmpty());
}

void TestRecordScreen::escapeAbortsTheScreensOwnRecording()
{
    m_state->setAppMode(AppMode::rodaz);
    start();
    m_engine->update(QStringLiteral("delete every"));

    // Escape: the recording coordinator returns the shared state to idle.
    m_state->setRecordingState(RecordingState::idle);
    m_state->setLiveTranscript(QString());

    // The screen sees the shared state leave recording without its own doing and takes it as an
    // abort: the engine stops, but nothing is saved or handed on, unlike in stopRecording().
    QCOMPARE(m_engine->stops, 1);
    QVERIFY(!m_screen->ownsRecording());
    // A late result of the dropped recording changes nothing.
    m_engine->update(QStringLiteral("delete everything"));
    QCOMPARE(m_state->liveTranscript(), QString());
    // Well past the three seconds that the text "delete every" had armed, so a silence stop left
    // behind would show here.
    m_clock.advance(10000);
    QVERIFY(saved().isEmpty());
    QVERIFY(m_toRodaz.isEmpty());
    QCOMPARE(m_state->recordingState(), RecordingState::idle);
}

void TestRecordScreen::leavingSavesWithoutHandingOn_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("destroyed"); // else the screen is left and kept a moment
    QTest::newRow("rodaz, screen destroyed") << "rodaz" << true;
    QTest::newRow("rodaz, screen left") << "rodaz" << false;
    QTest::newRow("llm, screen left") << "command" << false;
}

// The screen goes away in the middle of a sentence. What was said is kept as a transcript, but an
// unfinished command must not be carried out.
void TestRecordScreen::leavingSavesWithoutHandingOn()
{
    QFETCH(QString, mode);
    QFETCH(bool, destroyed);
    m_state->setAppMode(*fromRawValue<AppMode>(mode));
    start();
    m_engine->update(QStringLiteral("shut down the"));
    if (destroyed)
        m_screen.reset(); // the screen goes away
    else
        m_screen->leave();

    // Destroying the screen and calling leave() have to end the recording in the same way.
    QCOMPARE(m_engine->stops, 1);
    QCOMPARE(m_state->recordingState(), RecordingState::idle);
    QCOMPARE(saved().size(), 1);
    QCOMPARE(saved().first().text, QStringLiteral("shut down the"));
    // Not even the silence stop hands the half-spoken command on later.
    m_clock.advance(10000);
    QVERIFY(m_toRodaz.isEmpty());
    QVERIFY(!m_request.has_value());
    QCOMPARE(saved().size(), 1);
    if (!destroyed) {
        // Leaving twice changes nothing.
        m_screen->leave();
        // The second call finds no recording of its own, so the engine is not stopped again.
        QCOMPARE(m_engine->stops, 1);
    }
}

void TestRecordScreen::missingKeyPointsToTheModelPage()
{
    m_state->setGroqKey(QString());
    m_screen->startRecording();
    // The message names the place to go and the provider whose key is missing.
    QVERIFY(m_screen->errorText().contains(QStringLiteral("Settings › Model")));
    QVERIFY(m_screen->errorText().contains(QStringLiteral("Groq")));
    // The refusal comes before any effect: no engine, no sound, and the shared state stays idle.
    QCOMPARE(m_engine->starts, 0);
    QVERIFY(m_sounds.isEmpty());
    QCOMPARE(m_state->recordingState(), RecordingState::idle);

    m_screen->dismissError();
    QCOMPARE(m_screen->errorText(), QString());
}

void TestRecordScreen::missingKeyBannerGoesWithItsCause()
{
    m_state->setGroqKey(QString());
    m_screen->startRecording();
    QVERIFY(!m_screen->errorText().isEmpty());

    // The key is entered (onboarding, or another window): the banner goes at once.
    m_state->setGroqKey(QStringLiteral("gsk_new"));
    QCOMPARE(m_screen->errorText(), QString());

    // An engine error is not the key's: a key change leaves it.
    start();
    // An engine error shares the banner with the missing key, so the screen has to know which of
    // the two it is showing.
    m_engine->fail(QStringLiteral("No microphone found."));
    m_state->setGroqKey(QStringLiteral("gsk_other"));
    QCOMPARE(m_screen->errorText(), QStringLiteral("No microphone found."));
}

void TestRecordScreen::engineErrorsShowUntilDismissedOrRestarted()
{
    start();
    const QString problem = QStringLiteral("No microphone found. Connect a microphone and try again.");
    m_engine->fail(problem);
    QCOMPARE(m_screen->errorText(), problem);
    // An error does not end the recording by itself; the user still has to stop it.
    QCOMPARE(m_state->recordingState(), RecordingState::recording);
    m_screen->stopRecording();
    // Stopping keeps the message, which would otherwise vanish before it could be read.
    QCOMPARE(m_screen->errorText(), problem);
    // Starting again clears the engine's error, and the banner follows.
    m_screen->startRecording();
    QCOMPARE(m_screen->errorText(), QString());
}

void TestRecordScreen::unsavedTranscriptIsToasted()
{
    // The screen keeps a pointer to this local store, so the last line of the test puts the real
    // one back before it goes out of scope.
    ModelStore closed; // never opened: every insert fails
    m_screen->setModelContainer(&closed);
    start();
    m_engine->update(QStringLiteral("keep me"));
    m_screen->stopRecording();
    QVERIFY(m_state->toastMessage().has_value());
    QCOMPARE(m_state->toastIcon(), QStringLiteral("xmark.circle.fill"));
    // The text stays on show, so the user can still copy what could not be saved.
    QCOMPARE(m_state->liveTranscript(), QStringLiteral("keep me"));
    m_screen->setModelContainer(m_store.get());
}

void TestRecordScreen::clearInRodazModeCancelsARun_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("cancels");
    QTest::newRow("rodaz run under way") << "rodaz" << true << 1;
    QTest::newRow("rodaz idle") << "rodaz" << false << 0;
    QTest::newRow("dictation") << "dictation" << true << 0;
}

// Clearing empties the transcript in every row, but cancels a run just when the mode is Rodaz and
// a run is under way.
void TestRecordScreen::clearInRodazModeCancelsARun()
{
    QFETCH(QString, mode);
    QFETCH(bool, running);
    QFETCH(int, cancels);
    m_state->setAppMode(*fromRawValue<AppMode>(mode));
    m_state->setLiveTranscript(QStringLiteral("open mail"));
    if (running)
        m_state->setRodazState(RodazExecutionState::executing(1));

    m_screen->clearTranscript();
    QCOMPARE(m_rodazCancels, cancels);
    QCOMPARE(m_state->liveTranscript(), QString());
    // The transcript area closes too, and not merely its text.
    QVERIFY(!m_screen->showTranscript());
    if (mode == QLatin1String("rodaz"))
        QCOMPARE(m_state->rodazState().kind, RodazExecutionState::Kind::idle);
}

void TestRecordScreen::copyShowsFeedbackForAWhile()
{
    m_state->setLiveTranscript(QStringLiteral("  as typed  "));
    m_screen->copyTranscript();
    // Copied exactly as shown, spaces included, where a saved transcript is trimmed.
    QCOMPARE(m_clipboard, QStringList{"  as typed  "});
    QVERIFY(m_screen->showCopied());
    // The mark stays for 1500 ms: still there at 1499, gone one millisecond later.
    m_clock.advance(1499);
    QVERIFY(m_screen->showCopied());
    m_clock.advance(1);
    QVERIFY(!m_screen->showCopied());
}

void TestRecordScreen::levelsReachTheSharedState()
{
    start();
    const QList<double> levels{0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0};
    // Plays the engine's callback directly. start() has to come first, as the callback is called
    // without a check. The levels may reach the state a little later, so they are waited for.
    m_engine->onAudioLevels(levels);
    QTRY_COMPARE(m_state->audioLevels(), levels);
}

void TestRecordScreen::shortcutDictationShowsTheTranscript()
{
    QVERIFY(!m_screen->showTranscript());
    // A dictation by shortcut is announced through the shared notification center, not through
    // this screen's engine. One with empty text has nothing to show and is ignored.
    NotificationCenter::defaultCenter()->post(QLatin1String(Notifications::hotkeyTranscriptReady),
                                              {{QStringLiteral("text"), QString()}});
    QVERIFY(!m_screen->showTranscript());
    NotificationCenter::defaultCenter()->post(QLatin1String(Notifications::hotkeyTranscriptReady),
                                              {{QStringLiteral("text"), QStringLiteral("typed elsewhere")},
                                               {QStringLiteral("duration"), 1.5}});
    QVERIFY(m_screen->showTranscript());
}

// The toggle begins as on although nothing is recording, so the first call merely turns it off.
// From then on, turning it on starts a recording and turning it off stops it.
void TestRecordScreen::dictationToggle()
{
    m_state->setAppMode(AppMode::rodaz);
    QVERIFY(m_screen->micDictationActive());
    m_screen->toggleDictation(); // off: nothing starts
    QVERIFY(!m_screen->micDictationActive());
    QCOMPARE(m_engine->starts, 0);
    m_screen->toggleDictation(); // on: records
    QCOMPARE(m_engine->starts, 1);
    m_screen->toggleDictation(); // off while recording: stops
    QCOMPARE(m_engine->stops, 1);
    QCOMPARE(m_state->recordingState(), RecordingState::idle);
}

void TestRecordScreen::suggestionsComeFromInstalledApps()
{
    // A fixed seed makes the choice of suggestions the same in each run.
    QRandomGenerator random(7);
    m_screen->setRandom(&random);
    m_installedApps = {QStringLiteral("Slack")};
    m_screen->refreshSuggestions();
    const QStringList chips = m_screen->suggestions();
    QCOMPARE(chips.size(), 3);
    // An installed app leads the list; the other two chips are not tied to a particular text.
    QCOMPARE(chips.first(), QStringLiteral("Open Slack"));

    // Chosen once per screen.
    m_installedApps.clear();
    // With no apps installed, a new choice could not offer "Open Slack", so unchanged chips mean
    // that the first choice was kept.
    m_screen->refreshSuggestions();
    QCOMPARE(m_screen->suggestions(), chips);

    m_screen->chooseSuggestion(chips.last());
    // A chosen chip is sent at once, without passing through the text field.
    QCOMPARE(m_toRodaz, QStringList{chips.last()});
    QCOMPARE(m_screen->rodazTextInput(), QString());
}


// A plan's typing that reaches the field during a run (a line break
// submits) never starts another run.
void TestRecordScreen::nothingIsSentWhileARunIsUnderWay()
{
    // A real coordinator with services that note what they are asked, so the test sees whether a
    // run truly began and not just that the screen called a handler.
    NotingRodazServices noted;
    RodazCoordinator rodaz;
    rodaz.setServices(noted.services());
    rodaz.setAppState(m_state);
    // The recording lambda from init() is removed, so that submissions go to the coordinator.
    m_screen->setRodazHandler({});
    m_screen->setRodazCoordinator(&rodaz);
    m_state->setAppMode(AppMode::rodaz);

    m_screen->setRodazTextInput(QStringLiteral("open mail"));
    m_screen->submitRodazInput();
    // The first submission asks for a script, and the run stays under way because no answer has
    // come.
    QCOMPARE(noted.asked, QStringList{QStringLiteral("script open mail")});
    QVERIFY(rodaz.isRunning());

    m_screen->setRodazTextInput(QStringLiteral("hello"));
    m_screen->submitRodazInput();
    m_screen->chooseSuggestion(QStringLiteral("Take a screenshot"));
    // Still the first request alone: neither the typed text nor the chip got through.
    QCOMPARE(noted.asked, QStringList{QStringLiteral("script open mail")});

    // With the run cancelled the same text is accepted, which shows that the run was what held it
    // back and not the text.
    rodaz.cancelPipeline();
    m_screen->setRodazTextInput(QStringLiteral("hello"));
    m_screen->submitRodazInput();
    QCOMPARE(noted.asked.size(), 2);
}

QTEST_GUILESS_MAIN(TestRecordScreen)
#include "tst_recordscreen.moc"
