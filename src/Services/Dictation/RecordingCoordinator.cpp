/*
 * Takes one recording from key press to delivered text. hotkeyDown() checks the state, the key and
 * the microphone, sets the callbacks of m_transcription and starts the engine one event-loop turn
 * later; finishRecording() asks for the final text, and deliverFinalText() routes it by the mode
 * at release. The recording state in AppState (idle, recording, processing) decides which steps
 * may run, and the counter m_recording tells a late answer from a current one. Dictated words are
 * typed by jobs on StreamingQueue's thread, which alone touch its record of typed words; the pill
 * and AppState are updated on the main thread.
 */
#include "Services/Dictation/RecordingCoordinator.h"

#include "Core/Logging.h"
#include "Models/AppState.h"
#include "Models/ModelStore.h"
#include "Models/NotificationCenter.h"
#include "Services/Rez/AudioDeviceService.h"
#include "Services/Dictation/HotkeyService.h"
#include "Services/Dictation/KeptRecordings.h"
#include "Services/Rodaz/RodazCoordinator.h"
#include "Services/Dictation/SoundService.h"
#include "Services/Dictation/StreamingInjectionDiff.h"
#include "Services/Dictation/TextInjectionService.h"
#include "Services/Net/ServiceFailure.h"
#include "Services/Rez/RezSTTService.h"
#include "Services/Rez/TranscriptionService.h"
#include "Services/AI/VocraTTSService.h"
#include "Services/Dictation/StatusPill.h"
#include "Services/Dictation/ModePicker.h"

#include <QTextBoundaryFinder>
#include <QThread>
#include <QTimer>

namespace {

// The bubble's headings for what went wrong.
QString notTranscribedHeading() { return QStringLiteral("Not transcribed"); }
QString partlyTranscribedHeading() { return QStringLiteral("Partly transcribed"); }
QString notTypedHeading() { return QStringLiteral("Not typed"); }

QString trimmed(const QString &text) { return text.trimmed(); }

// Passes the calls on to TextInjectionService and has no state of its own. The coordinator calls
// typeAtCursor() and leaveOnClipboard() from the main thread, but deleteCharacters() and
// typeText() from the streaming queue.
class PlatformTextInjector : public TextInjector
{
public:
    void typeAtCursor(const QString &text, PasteDone done) override
    {
        TextInjectionService::typeAtCursor(text, std::move(done));
    }
    std::optional<QString> getSelectedText() override { return TextInjectionService::getSelectedText(); }
    bool deleteCharacters(int count) override { return TextInjectionService::deleteCharacters(count); }
    bool typeText(const QString &text) override { return TextInjectionService::typeText(text); }
    void leaveOnClipboard(const QString &text) override { TextInjectionService::leaveOnClipboard(text); }
};

RecordingCoordinator::MicrophoneAccess platformMicrophoneAccess()
{
    // Linux asks no permission for the microphone: access is there when an
    // input device is.
    return AudioDeviceService::hasAnyInputDevice() ? RecordingCoordinator::MicrophoneAccess::authorized
                                                   : RecordingCoordinator::MicrophoneAccess::denied;
}

} // namespace

TextInjector *TextInjector::platform()
{
    // Built on first use and shared; callers get a plain pointer and do not own it.
    static PlatformTextInjector injector;
    return &injector;
}

QList<double> RecordingCoordinator::silentLevels() { return QList<double>(AppState::kLevelBarCount, 0.0); }

// Counts graphemes, not UTF-16 units, so the cut does not split an emoji or a letter from its
// accent. For "abc" and 2 the boundaries 1 and 2 are taken and "ab" returned; for 5 the text runs
// out after 3 and comes back whole.
QString RecordingCoordinator::leadingCharacters(const QString &text, int n)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    qsizetype position = 0;
    while (count < n && (position = finder.toNextBoundary()) > 0)
        ++count;
    // When the text ran out, position is -1 and must not be used as a length.
    return count < n ? text : text.left(position);
}

// A serial queue on a thread of its own. Its jobs run one at a time in the
// order they were posted; typedWords is touched by them alone.
class RecordingCoordinator::StreamingQueue
{
public:
    // The context object moves to the thread before it starts, so jobs queued to it run in that
    // thread's event loop. A job posted before the loop is up waits for it.
    StreamingQueue()
    {
        m_thread.setObjectName(QStringLiteral("StreamingInjectorQueue"));
        m_context.moveToThread(&m_thread);
        m_thread.start();
    }

    ~StreamingQueue()
    {
        // wait() blocks until the thread has ended; after that no job can touch the members about
        // to be destroyed.
        m_thread.quit();
        m_thread.wait();
    }

    // Returns at once; the job runs later on the queue's thread, so it must capture what it needs
    // by value or by a pointer that outlives the queue.
    void post(std::function<void()> job) { QMetaObject::invokeMethod(&m_context, std::move(job), Qt::QueuedConnection); }

    QStringList typedWords; // streaming queue only
    // Streaming queue only: the keystrokes of this recording could not be
    // sent; nothing more is typed until the next recording.
    bool failed = false;

private:
    QThread m_thread;
    QObject m_context;
};

// A null transcription or injector selects the default one. The transcription service is owned;
// the injector is not, and has to outlive this object because queued jobs use it.
RecordingCoordinator::RecordingCoordinator(QObject *parent, std::unique_ptr<TranscriptionService> transcription,
                                           TextInjector *injector)
    : QObject(parent)
    , m_transcription(transcription ? std::move(transcription) : std::make_unique<TranscriptionService>())
    , m_injector(injector ? injector : TextInjector::platform())
    , m_streamingQueue(std::make_unique<StreamingQueue>())
    , m_microphoneAccess(platformMicrophoneAccess)
{
    observeNotifications();
}

RecordingCoordinator::~RecordingCoordinator()
{
    // Let the queue finish typing before the injector it uses may go.
    m_streamingQueue.reset();
}

void RecordingCoordinator::observeNotifications()
{
    // Queued, so a handler runs in a later turn on this object's thread, whichever thread posted
    // the notification, and a press is handled before the release that follows it.
    connect(
        NotificationCenter::defaultCenter(), &NotificationCenter::posted, this,
        [this](const QString &name, const QVariantMap &) {
            if (name == QLatin1String(Notifications::hotkeyRecordStart))
                hotkeyDown();
            else if (name == QLatin1String(Notifications::hotkeyRecordStop))
                hotkeyUp();
            else if (name == QLatin1String(Notifications::modeSwitchTriggered))
                toggleMode();
            else if (name == QLatin1String(Notifications::rePasteTriggered))
                rePasteLastTranscript();
            else if (name == QLatin1String(Notifications::cancelAllTriggered))
                cancelAll();
        },
        Qt::QueuedConnection);
}

// --- wiring ----------------------------------------------------------------------

void RecordingCoordinator::setAppState(AppState *state)
{
    // Setting the same pointer again emits no signal; the four setters below do likewise.
    if (m_appState == state)
        return;
    m_appState = state;
    Q_EMIT appStateChanged();
}

void RecordingCoordinator::setModelContainer(ModelStore *store)
{
    if (m_modelContainer == store)
        return;
    m_modelContainer = store;
    Q_EMIT modelContainerChanged();
}

void RecordingCoordinator::setRodazCoordinator(RodazCoordinator *coordinator)
{
    if (m_rodazCoordinator == coordinator)
        return;
    m_rodazCoordinator = coordinator;
    Q_EMIT rodazCoordinatorChanged();
}

void RecordingCoordinator::setPill(StatusPill *pill)
{
    if (m_pill == pill)
        return;
    m_pill = pill;
    Q_EMIT pillChanged();
}

void RecordingCoordinator::setModePicker(ModePicker *picker)
{
    if (m_modePicker == picker)
        return;
    m_modePicker = picker;
    Q_EMIT modePickerChanged();
}

void RecordingCoordinator::setSpeechService(VocraTTSService *speech) { m_speech = speech; }

void RecordingCoordinator::setKeptRecordings(KeptRecordings *recordings) { m_keptRecordings = recordings; }

AppState *RecordingCoordinator::appState() const { return m_appState; }
ModelStore *RecordingCoordinator::modelContainer() const { return m_modelContainer; }
RodazCoordinator *RecordingCoordinator::rodazCoordinator() const { return m_rodazCoordinator; }
StatusPill *RecordingCoordinator::pill() const { return m_pill; }
ModePicker *RecordingCoordinator::modePicker() const { return m_modePicker; }

// --- key-down --------------------------------------------------------------------

void RecordingCoordinator::hotkeyDown()
{
    AppState *state = m_appState;
    if (!state)
        return;
    if (state->recordingState() == RecordingState::processing
        && m_pill && m_pill->state().kind == StatusPill::PillState::Kind::processing) {
        // The service may take its whole time-out to answer: the press is
        // not silently lost, the pill says what Orvel waits for.
        qCInfo(lcDictation).noquote() << QStringLiteral(
            "[RecordingCoordinator] Still transcribing the last recording \u2014 the press starts nothing");
        if (m_pill)
            m_pill->show(StatusPill::PillState::processing(
                QStringLiteral("Still waiting for the last text \u2014 Esc cancels")));
        return;
    }
    // A second press during a recording ends here too, as does one while processing when the pill
    // shows something else.
    if (state->recordingState() != RecordingState::idle)
        return;

    // The checks come before any state changes, so a refused press leaves the coordinator idle and
    // the next press starts afresh.
    if (state->activeAPIKey().isEmpty()) {
        qCInfo(lcDictation).noquote() << QStringLiteral("[RecordingCoordinator] No API key \u2014 provider=%1")
                                             .arg(rawValue(state->selectedProvider()));
        if (m_pill)
            m_pill->showFailure(QStringLiteral("No API key"),
                                ServiceFailure::of(ServiceFailure::Kind::missingKey)
                                    .sentence(QStringLiteral("Groq"), RezSTTService::keyPlace()));
        SoundService::shared()->play(SoundService::Cue::error);
        return;
    }

    // With no access check set, access is taken as given.
    switch (m_microphoneAccess ? m_microphoneAccess() : MicrophoneAccess::authorized) {
    case MicrophoneAccess::denied:
        qCInfo(lcDictation).noquote() << QStringLiteral("[RecordingCoordinator] Microphone permission denied");
        if (m_pill)
            m_pill->showFailure(QStringLiteral("No microphone"), AudioDeviceService::noMicrophoneText());
        return;
    case MicrophoneAccess::notDetermined:
        return; // the system asks; the next press records
    case MicrophoneAccess::authorized:
        break;
    }

    // Not a reason to stop: the recording goes on, and this is just logged.
    if (!HotkeyService::hasAccessibilityPermission()) {
        qCInfo(lcDictation).noquote() << QStringLiteral(
            "[RecordingCoordinator] Accessibility NOT granted \u2014 recording will capture but won't inject at cursor");
    }

    // Makes answers to earlier recordings stale. If recording 4 is still unanswered when 5 starts,
    // its text arrives with number 4 and deliverFinalText() drops it.
    ++m_recording;
    SoundService::shared()->playStart();
    state->setRecordingState(RecordingState::recording);
    // Must be emptied: deliverFinalText() prefers the live transcript to the engine's text, so
    // words left from the last recording would be delivered again.
    state->setLiveTranscript(QString());
    m_recordingStartDate = QDateTime::currentDateTime();
    m_recordingClock.start();

    const AppMode mode = state->appMode();
    // Remembers the mode at the start, because the mode can change before the key goes up;
    // releaseRodazListening() relies on it.
    m_rodazListening = mode == AppMode::rodaz;
    if (mode == AppMode::rodaz) {
        state->setRodazState(RodazExecutionState::transcribing());
        if (m_pill)
            m_pill->show(StatusPill::PillState::rodazListening());
    } else {
        if (m_pill)
            m_pill->show(StatusPill::PillState::recording());
    }

    const bool streams = mode == AppMode::dictation;
    qCInfo(lcDictation).noquote() << QStringLiteral("[RecordingCoordinator] shouldStreamInject=%1 provider=%2 mode=%3")
                                         .arg(streams ? 1 : 0)
                                         .arg(description(state->selectedProvider()), description(mode));
    // Reset by a job rather than directly: typing left over from the last recording finishes
    // first, and the words stay untouched by this thread.
    if (streams)
        m_streamingQueue->post([queue = m_streamingQueue.get()] {
            queue->typedWords.clear();
            queue->failed = false;
        });
    setStreamingInjection(streams);

    QPointer<RecordingCoordinator> self(this);
    QPointer<AppState> weakState(state);
    // Interim text just updates the display. A final one is typed as well when dictating, so the
    // cursor does not get words that are still being revised.
    m_transcription->onTranscriptUpdate = [self, weakState, streams](const QString &text, bool isFinal) {
        if (!weakState)
            return;
        weakState->setLiveTranscript(text);
        if (!self)
            return;
        if (streams && isFinal)
            self->applyInjectionDiff(text);
        // The mode is read now, not captured, since it may change while recording. The silence
        // timer first starts at a final text with words in it, so silence before the first words
        // does not end the recording.
        const AppMode current = weakState->appMode();
        if ((current == AppMode::rodaz || current == AppMode::command) && isFinal && !trimmed(text).isEmpty())
            self->resetRodazSilenceTimer();
    };
    m_transcription->onFinalTranscript = [weakState](const QString &text) {
        if (weakState)
            weakState->setLiveTranscript(text);
    };
    // Capture thread: the levels are written on the main thread.
    m_transcription->onAudioLevels = [self, weakState](const QList<double> &levels) {
        if (!self)
            return;
        // The level list is captured by value, as this runs after the capture callback has
        // returned.
        QMetaObject::invokeMethod(self.data(), [weakState, levels] {
            if (weakState)
                weakState->setAudioLevels(levels);
        }, Qt::QueuedConnection);
    };

    // The engine starts once this handler has returned, so its start does not hold up the state
    // and pill set above.
    QTimer::singleShot(0, this, &RecordingCoordinator::startEngineIfStillRecording);
}

void RecordingCoordinator::startEngineIfStillRecording()
{
    // A recording cancelled before this turn never starts the engine.
    if (m_appState && m_appState->recordingState() == RecordingState::recording)
        m_transcription->startStreaming(*m_appState);
}

// --- key-up ----------------------------------------------------------------------

void RecordingCoordinator::finishRecording()
{
    AppState *state = m_appState;
    // A second stop of the same recording, such as a silence stop queued just before the key went
    // up, finds another state and does nothing.
    if (!state || state->recordingState() != RecordingState::recording)
        return;

    // Stopped now, or it could fire during a recording started soon after this one.
    cancelRodazSilenceTimer();
    SoundService::shared()->playStop();
    // Flattens the meter, which would otherwise keep showing the last levels.
    state->setAudioLevels(silentLevels());
    const AppMode mode = state->appMode(); // the mode at release decides the routing
    state->setRecordingState(RecordingState::processing);
    if (m_pill)
        m_pill->show(mode == AppMode::rodaz ? StatusPill::PillState::rodazThinking()
                                            : StatusPill::PillState::processing());
    if (mode != AppMode::rodaz)
        releaseRodazListening(*state);

    QElapsedTimer released;
    released.start();
    // A plain number on the clock's own scale, which the callback can carry and compare with a
    // later reading.
    const qint64 releasedAt = released.msecsSinceReference();
    QPointer<RecordingCoordinator> self(this);
    const quint64 recording = m_recording;
    // Mode and recording number are captured by value: switching the mode while waiting does not
    // reroute this text, and the number lets a late answer be recognised.
    m_transcription->finishStreaming(30.0, [self, mode, releasedAt, recording](const QString &text) {
        if (self)
            self->deliverFinalText(text, mode, releasedAt, recording);
    });
}

// A recording that began in Rodaz mode and is released in another mode gives
// the Rodaz state back, so Escape is not kept taken system-wide.
void RecordingCoordinator::releaseRodazListening(AppState &state)
{
    // Just the listening state is given back; if Rodaz has moved on to another state, that one is
    // left alone.
    if (m_rodazListening && state.rodazState().kind == RodazExecutionState::Kind::transcribing)
        state.setRodazState(RodazExecutionState::idle());
    m_rodazListening = false;
}

void RecordingCoordinator::deliverFinalText(const QString &engineText, AppMode mode, qint64 releasedAt,
                                            quint64 recording)
{
    AppState *state = m_appState;
    // The answer may come after another recording has begun; its text must not be mixed into the
    // new one.
    if (!state || recording != m_recording)
        return;
    QElapsedTimer now;
    now.start();
    qCInfo(lcDictation).noquote() << QStringLiteral("[RecordingCoordinator] release\u2192submit %1ms")
                                         .arg(double(now.msecsSinceReference() - releasedAt), 0, 'f', 0);

    // The callbacks have been filling the live transcript, so it comes first; the engine's own
    // text is used when that is blank.
    QString text = trimmed(state->liveTranscript());
    if (text.isEmpty())
        text = trimmed(engineText);

    switch (mode) {
    case AppMode::command:
        handleCommandMode(text, recording);
        return;
    case AppMode::rodaz:
        m_rodazListening = false;
        // Idle before the hand-over, so the transcript is handled with the recording already
        // closed.
        state->setRecordingState(RecordingState::idle);
        if (!text.isEmpty()) {
            if (m_rodazCoordinator)
                m_rodazCoordinator->handleTranscript(text);
            return;
        }
        // Nothing was heard, so no command will follow to move Rodaz out of its listening state.
        state->setRodazState(RodazExecutionState::idle());
        if (const auto error = engineError())
            showEngineError(*error);
        else if (m_pill)
            m_pill->hide();
        return;
    case AppMode::dictation:
        // The streaming flag is passed by value, because finishDictation() clears it before it
        // chooses how to deliver.
        finishDictation(*state, text, m_isStreamingInjection);
        return;
    }
}

// Ends a dictation in one of four ways: no text and no error hides the pill; no text with an error
// keeps the whole recording; text with an error is delivered and the recording kept as partial;
// text alone is delivered. In both error cases the recording is stored before the bubble is shown,
// because the message says whether it was kept.
void RecordingCoordinator::finishDictation(AppState &state, const QString &text, bool streamed)
{
    const std::optional<QString> error = engineError();
    setStreamingInjection(false);
    // From here a new press may start a recording while the queue is still typing this text; the
    // next recording's reset job waits behind it.
    state.setRecordingState(RecordingState::idle);

    if (text.isEmpty()) {
        // Words typed while speaking stay where they are.
        if (error)
            showEngineError(*error, keepLostRecording(state, *error, false));
        else if (m_pill)
            m_pill->hide();
        return;
    }

    // Part of the recording was lost: the text that arrived is in place, and
    // the user learns that it is not the whole and why. A text that cannot
    // reach the cursor says so in the bubble later.
    if (error)
        showPartialResult(*error, keepLostRecording(state, *error, true));
    else if (m_pill)
        m_pill->showDone(text);

    if (streamed) {
        // Most of the text may be typed already: this sends the remaining difference. The failure
        // check is posted after it and so sees how this last step went.
        applyInjectionDiff(text);
        reportStreamingFailure(text);
        state.setLastTranscript(text);
        const double duration = secondsSinceStart();
        // Saved without waiting for the queue, so the text reaches History even when typing fails.
        saveTranscript(text, duration, state);
        NotificationCenter::defaultCenter()->post(QLatin1String(Notifications::hotkeyTranscriptReady),
                                                  {{QStringLiteral("text"), text}, {QStringLiteral("duration"), duration}});
    } else {
        injectAndSave(state, text);
    }
}

// For text that was not typed while speaking: it goes to the cursor in one piece. The outcome
// arrives later through pasteOutcomeReporter(), and saving does not wait for it.
void RecordingCoordinator::injectAndSave(AppState &state, const QString &text)
{
    if (text.isEmpty())
        return;
    state.setLastTranscript(text);
    m_injector->typeAtCursor(text, pasteOutcomeReporter());
    const double duration = secondsSinceStart();
    saveTranscript(text, duration, state);
    NotificationCenter::defaultCenter()->post(QLatin1String(Notifications::hotkeyTranscriptReady),
                                              {{QStringLiteral("text"), text}, {QStringLiteral("duration"), duration}});
}

// The callback may run after this object is gone, hence the weak pointer. An empty message means
// there is nothing to report; any other replaces the bubble shown when the text was delivered.
TextInjector::PasteDone RecordingCoordinator::pasteOutcomeReporter()
{
    QPointer<RecordingCoordinator> self(this);
    return [self](TextInjector::PasteOutcome outcome) {
        const QString message = TextInjectionService::outcomeMessage(outcome);
        if (!self || message.isEmpty())
            return;
        qCInfo(lcDictation).noquote() << QStringLiteral("[RecordingCoordinator] Text not delivered: %1").arg(message);
        if (self->m_pill)
            self->m_pill->showFailure(notTypedHeading(), message);
        SoundService::shared()->play(SoundService::Cue::error);
    };
}

// Once the streaming queue has typed the final text: when its keystrokes
// could not be sent, the text waits on the clipboard and the bubble says so.
void RecordingCoordinator::reportStreamingFailure(const QString &text)
{
    QPointer<RecordingCoordinator> self(this);
    StreamingQueue *queue = m_streamingQueue.get();
    queue->post([self, queue, text] {
        // The flag belongs to the queue's thread, so it is read here, inside a job; the clipboard
        // and the pill are then handled back on the main thread.
        if (!queue->failed || !self)
            return;
        QMetaObject::invokeMethod(self.data(), [self, text] {
            if (!self)
                return;
            const QString message = QStringLiteral("Could not type at the cursor. The text is on the clipboard.");
            qCInfo(lcDictation).noquote() << QStringLiteral("[RecordingCoordinator] Text not delivered: %1").arg(message);
            self->m_injector->leaveOnClipboard(text);
            if (self->m_pill)
                self->m_pill->showFailure(notTypedHeading(), message);
            SoundService::shared()->play(SoundService::Cue::error);
        }, Qt::QueuedConnection);
    });
}

void RecordingCoordinator::saveTranscript(const QString &text, double duration, const AppState &state)
{
    // Without a store nothing is saved and nothing is reported.
    if (!m_modelContainer)
        return;
    // Language and provider are those in force at this moment, not those at key-down.
    if (m_modelContainer->insert(Transcript::make(text, state.language(), state.selectedProvider(), duration)))
        return;
    // The text reached the cursor, but the user should know History lacks it.
    qCInfo(lcDictation).noquote() << QStringLiteral("[RecordingCoordinator] The transcript could not be saved");
    if (m_pill)
        m_pill->showFailure(QStringLiteral("Not saved"), QStringLiteral("The text could not be saved to History."));
}

// Zero before the first recording. Otherwise it runs from key-down to the moment of the call, on a
// clock that changes of the system time do not affect.
double RecordingCoordinator::secondsSinceStart() const
{
    return m_recordingStartDate ? m_recordingClock.elapsed() / 1000.0 : 0.0;
}

// A blank error counts as none, so callers need only test whether there is a value.
std::optional<QString> RecordingCoordinator::engineError() const
{
    const std::optional<QString> error = m_transcription->error();
    if (error && !trimmed(*error).isEmpty())
        return error;
    return std::nullopt;
}

void RecordingCoordinator::showEngineError(const QString &error, bool kept)
{
    qCInfo(lcDictation).noquote() << QStringLiteral("[RecordingCoordinator] Transcription failed: %1").arg(error);
    // The promise that the recording is in History appears just when it was really stored.
    if (m_pill)
        m_pill->showFailure(notTranscribedHeading(),
                            kept ? error + QStringLiteral("\nThe recording is kept in History to transcribe again.") : error);
    SoundService::shared()->play(SoundService::Cue::error);
}

void RecordingCoordinator::showPartialResult(const QString &error, bool kept)
{
    qCInfo(lcDictation).noquote() << QStringLiteral("[RecordingCoordinator] Part of the recording was lost: %1").arg(error);
    QString text = QStringLiteral("Part of the recording could not be transcribed; the rest was typed.\n") + error;
    if (kept)
        text += QStringLiteral("\nThe whole recording is kept in History to transcribe again.");
    if (m_pill)
        m_pill->showFailure(partlyTranscribedHeading(), text);
    SoundService::shared()->play(SoundService::Cue::error);
}

// False when there is no place to keep recordings, no lost audio, or the write failed; the
// messages to the user depend on this answer.
bool RecordingCoordinator::keepLostRecording(const AppState &state, const QString &reason, bool partial)
{
    const QByteArray wav = m_transcription->lostRecording();
    if (!m_keptRecordings || wav.isEmpty())
        return false;
    // Labelled with what it holds: the failure may come long after the key
    // went up (a time-out), and the key down may come before the capture.
    const double seconds = KeptRecordings::audioSeconds(wav).value_or(secondsSinceStart());
    return m_keptRecordings->keep(wav, reason, partial, state.language(), seconds).has_value();
}

// --- streaming injection -------------------------------------------------------

void RecordingCoordinator::applyInjectionDiff(const QString &text)
{
    // Plain pointers are enough: the destructor ends the queue's thread before the queue or the
    // injector may go.
    StreamingQueue *queue = m_streamingQueue.get();
    TextInjector *injector = m_injector;
    // Takes the whole text so far, not just the new words, and compares it with what is typed when
    // the job runs, so updates posted in quick succession build on each other. If "send it now" is
    // typed and "send it later" arrives, the shared words stay and the rest is replaced.
    queue->post([queue, injector, text] {
        if (queue->failed)
            return;
        // What is typed has no control characters: the words kept, and so
        // the backspaces of a later correction, count only what arrived.
        const StreamingInjectionDiff diff =
            StreamingInjectionDiff::compute(queue->typedWords, TextInjectionService::withoutControlCharacters(text));
        if (diff.isNoOp())
            return;
        // Old characters go before new ones are typed. If that fails, what stands at the cursor is
        // no longer known, so the rest of this recording is not typed and reportStreamingFailure()
        // offers the clipboard.
        if (diff.deleteCount > 0 && !injector->deleteCharacters(diff.deleteCount)) {
            queue->failed = true;
            return;
        }
        if (!diff.textToType.isEmpty()) {
            qCInfo(lcDictation).noquote() << QStringLiteral("[Streaming] common=%1 +%2 words: '%3'")
                                                 .arg(diff.common)
                                                 .arg(diff.addedWords)
                                                 .arg(leadingCharacters(diff.textToType, 80));
            if (!injector->typeText(diff.textToType)) {
                queue->failed = true;
                return;
            }
        }
        // Updated after the keystrokes succeeded, since the next comparison counts its backspaces
        // from these words.
        queue->typedWords = diff.typedWords;
    });
}

// --- silence stop ----------------------------------------------------------------

void RecordingCoordinator::resetRodazSilenceTimer()
{
    // Each final text replaces the timer, so the stop comes m_silenceStopMs after the last one,
    // not after the first.
    cancelRodazSilenceTimer();
    m_rodazSilenceTimer = new QTimer(this);
    m_rodazSilenceTimer->setSingleShot(true);
    m_rodazSilenceTimer->setInterval(m_silenceStopMs);
    connect(m_rodazSilenceTimer, &QTimer::timeout, this, [this] {
        // Queued, so finishRecording(), which discards this timer, runs after the timer's own
        // signal has returned.
        QMetaObject::invokeMethod(this, &RecordingCoordinator::autoStopRodazRecording, Qt::QueuedConnection);
    });
    m_rodazSilenceTimer->start();
}

void RecordingCoordinator::cancelRodazSilenceTimer()
{
    if (!m_rodazSilenceTimer)
        return;
    m_rodazSilenceTimer->stop();
    // Deleted later rather than at once, in case this is reached while the timer is still
    // delivering its signal.
    m_rodazSilenceTimer->deleteLater();
    m_rodazSilenceTimer = nullptr;
}

void RecordingCoordinator::autoStopRodazRecording()
{
    AppState *state = m_appState;
    // The key may have gone up, or the recording been cancelled, between the time-out and this
    // turn.
    if (!state || state->recordingState() != RecordingState::recording)
        return;
    const AppMode mode = state->appMode();
    // The mode may have changed since the timer started; a pause in dictation does not end the
    // recording.
    if (mode != AppMode::rodaz && mode != AppMode::command)
        return;
    qCInfo(lcDictation).noquote() << QStringLiteral("[RecordingCoordinator] Auto-stop: silence detected, submitting (mode=%1)")
                                         .arg(rawValue(mode));
    // The same path as a key release, so the text is routed and the state closed in the same way.
    finishRecording();
}
