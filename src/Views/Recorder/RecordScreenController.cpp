/*
 * Drives one recording at a time from start to hand-off, with the shared AppState as the place
 * where both text and recording state live. begin() hooks callbacks into the transcription facade,
 * which write into the live transcript; end() stops the stream, saves that text and may pass it to
 * handOff(), which picks command mode or Rodaz. Three members guard against late events: m_own
 * tells the screen's recording from others, m_recording numbers each take, and m_silenceArm
 * numbers each silence timer. Changes of the shared state come back through signals connected in
 * setAppState(), so the order in which begin() and end() set members and state matters.
 */
#include "Views/Recorder/RecordScreenController.h"

#include "Core/Logging.h"
#include "Models/NotificationCenter.h"
#include "Models/Transcript.h"
#include "Platform/Clipboard.h"
#include "Services/Dictation/SoundService.h"
#include "Services/Dictation/TextInjectionService.h"
#include "Services/Rez/TranscriptionService.h"
#include "Views/Recorder/RodazSuggestions.h"

#include <QRandomGenerator>
#include <QSettings>
#include <QTimer>

namespace {

// In these modes a pause ends the recording, because the text is a command to be acted on. A
// dictation may contain pauses of any length and runs until it is stopped.
bool waitsForSilence(AppMode mode)
{
    return mode == AppMode::rodaz || mode == AppMode::command;
}

// Serves the log line in handOff(). Only the executing state carries a number: attempt 2 gives
// "executing(2)".
QString describe(const RodazExecutionState &state)
{
    using K = RodazExecutionState::Kind;
    switch (state.kind) {
    case K::idle: return QStringLiteral("idle");
    case K::transcribing: return QStringLiteral("transcribing");
    case K::generatingScript: return QStringLiteral("generatingScript");
    case K::awaitingPermission: return QStringLiteral("awaitingPermission");
    case K::executing: return QStringLiteral("executing(%1)").arg(state.attempt);
    case K::success: return QStringLiteral("success");
    case K::failed: return QStringLiteral("failed");
    }
    return {};
}

// The key has to match the provider that handleCommandMode() puts in the same request. It is a
// different lookup from activeAPIKey(), which startRecording() checks, and an empty key is
// returned as it is.
QString keyFor(const AppState &state)
{
    switch (state.selectedLLMProvider()) {
    case LLMProvider::groq: return state.groqKey();
    case LLMProvider::openai: return state.openAIKey();
    case LLMProvider::anthropic: return state.anthropicKey();
    case LLMProvider::openrouter: return state.openRouterKey();
    }
    return {};
}

} // namespace

RecordScreenController::RecordScreenController(QObject *parent)
    : QObject(parent)
{
    // With `this` as the timer's context, a pending action is dropped when the controller is
    // destroyed. A scheduler set from outside need not do that, so the scheduled lambdas check a
    // QPointer as well.
    m_schedule = [this](int ms, std::function<void()> action) { QTimer::singleShot(ms, this, std::move(action)); };
    // Fills in every default, so the members of m_services can be called without checking them for
    // empty.
    setServices({});
    connect(NotificationCenter::defaultCenter(), &NotificationCenter::posted, this,
            [this](const QString &name, const QVariantMap &userInfo) {
                if (name == QLatin1String(Notifications::hotkeyTranscriptReady)
                    && !userInfo.value(QStringLiteral("text")).toString().isEmpty())
                    setShowTranscript(true);
            });
}

RecordScreenController::~RecordScreenController()
{
    // Does nothing if leave() has already run, since end() clears m_own, or if the shared state is
    // gone.
    leave();
}

void RecordScreenController::setServices(Services services)
{
    // Only empty entries get a default, so a caller may pass just the ones it wants to replace.
    // The whole set is replaced each time: an entry left empty goes back to its default, not to
    // what was set before.
    if (!services.selectedText)
        services.selectedText = [] { return TextInjectionService::getSelectedText(); };
    if (!services.complete)
        services.complete = &CommandModeService::complete;
    if (!services.copyToClipboard)
        services.copyToClipboard = [](const QString &text) { Clipboard::shared().setText(text); };
    if (!services.playSound)
        services.playSound = [](bool start) {
            if (start)
                SoundService::shared()->playStart();
            else
                SoundService::shared()->playStop();
        };
    if (!services.installedApps)
        services.installedApps = [] {
            return AppState::openUserSettings()->value(QStringLiteral("cachedInstalledApps")).toStringList();
        };
    m_services = std::move(services);
}

void RecordScreenController::setAppState(AppState *state)
{
    if (m_state == state)
        return;
    // Cuts every connection from the old state to this object in one call; otherwise its signals
    // would go on driving the screen.
    if (m_state)
        disconnect(m_state, nullptr, this, nullptr);
    m_state = state;
    if (m_state) {
        connect(m_state, &AppState::recordingStateChanged, this, &RecordScreenController::recordingStateChanged);
        // A running stream was started with the old language, so the screen's own recording begins
        // again.
        connect(m_state, &AppState::languageChanged, this, &RecordScreenController::restartRecording);
        // The missing-key banner goes as soon as there is a key.
        connect(m_state, &AppState::groqKeyChanged, this, [this] {
            // The flag limits this to the missing-key banner; an error from the transcription
            // facade stays up when a key is entered.
            if (m_errorIsMissingKey && !m_state->activeAPIKey().isEmpty())
                setError(QString());
        });
        // These three signals feed the derived properties directly. The recording state goes
        // through recordingStateChanged() instead, which may have to drop a recording before the
        // layouts are told.
        for (auto signal : {&AppState::liveTranscriptChanged, &AppState::appModeChanged, &AppState::rodazStateChanged})
            connect(m_state, signal, this, &RecordScreenController::screenStateChanged);
    }
    Q_EMIT appStateChanged();
    Q_EMIT screenStateChanged();
}

void RecordScreenController::setRodazCoordinator(RodazCoordinator *coordinator)
{
    if (m_rodaz == coordinator)
        return;
    m_rodaz = coordinator;
    Q_EMIT rodazCoordinatorChanged();
}

void RecordScreenController::setModelContainer(QObject *store)
{
    // An object of another type casts to null and is treated like no store; saveTranscript() then
    // reports that the text could not be saved.
    auto *modelStore = qobject_cast<ModelStore *>(store);
    if (m_store == modelStore)
        return;
    m_store = modelStore;
    Q_EMIT modelContainerChanged();
}

void RecordScreenController::setTranscription(TranscriptionService *facade)
{
    m_transcription = facade;
    // The facade's error text goes to the banner as it is, so an empty one takes the banner down.
    if (m_transcription)
        connect(m_transcription, &TranscriptionService::errorChanged, this,
                [this] { setError(m_transcription->errorText()); });
}

TranscriptionService *RecordScreenController::transcription()
{
    // Created on first use, so a facade passed to setTranscription() beforehand means no own one
    // is made.
    if (!m_transcription) {
        m_ownTranscription = std::make_unique<TranscriptionService>();
        setTranscription(m_ownTranscription.get());
    }
    return m_transcription;
}

// --- derived state ---------------------------------------------------------

bool RecordScreenController::isRecording() const
{
    // True for a recording started by anyone. Code that stops or saves must check m_own as well.
    return m_state && m_state->recordingState() == RecordingState::recording;
}

bool RecordScreenController::showsActiveLayout() const
{
    return m_state
           && (!m_state->liveTranscript().isEmpty() || m_state->recordingState() == RecordingState::processing);
}

bool RecordScreenController::showsTranscriptSection() const
{
    // The flag keeps the section open while there is no text yet, as right after begin() has
    // emptied the live transcript.
    return m_state && (m_showTranscript || !m_state->liveTranscript().isEmpty());
}

bool RecordScreenController::showsActions() const
{
    return m_state && !isRecording() && !m_state->liveTranscript().trimmed().isEmpty();
}

bool RecordScreenController::showsSendChip() const
{
    return m_state && m_state->appMode() == AppMode::rodaz
           && m_state->rodazState().kind == RodazExecutionState::Kind::idle;
}

bool RecordScreenController::showsRodazInput() const
{
    // showsSendChip() also checks m_state for null, so it has to stay the first operand.
    return showsSendChip() && m_state->recordingState() == RecordingState::idle;
}

// --- recording -------------------------------------------------------------

void RecordScreenController::toggleRecording()
{
    if (!m_state)
        return;
    if (isRecording()) {
        // Only the screen's own recording; the shortcut's is not ours to stop.
        if (m_own)
            stopRecording();
        return;
    }
    startRecording();
}

void RecordScreenController::startRecording()
{
    // A recording of the shortcut or a command waiting for its answer holds
    // the shared state: nothing starts over it.
    if (!m_state || m_own || m_state->recordingState() != RecordingState::idle)
        return;
    if (m_state->activeAPIKey().isEmpty()) {
        setError(QStringLiteral("No API key configured. Go to Settings › Model to add your Groq key."));
        // Must come after setError(), which resets this flag.
        m_errorIsMissingKey = true;
        return;
    }
    begin();
}

void RecordScreenController::begin()
{
    m_services.playSound(true);
    m_own = true;
    // Callbacks of this take carry the new number. On a restart m_own stays true, so the number
    // alone tells late text of the earlier take from the new one.
    ++m_recording;
    m_state->setRecordingState(RecordingState::recording);
    // Also runs on a restart: text and start time both begin afresh, so a saved duration covers
    // only the last take.
    m_state->setLiveTranscript(QString());
    m_startedAt = now();
    setShowTranscript(true);

    TranscriptionService *facade = transcription();
    const quint64 recording = m_recording;
    facade->onTranscriptUpdate = [this, recording](const QString &text, bool flag) {
        if (!m_own || recording != m_recording)
            return;
        m_state->setLiveTranscript(text);
        // Only flagged, non-blank text arms the timer. Until the first such text arrives, silence
        // does not stop the recording.
        if (waitsForSilence(m_state->appMode()) && flag && !text.trimmed().isEmpty())
            armSilenceStop();
    };
    facade->onFinalTranscript = [this, recording](const QString &text) {
        // end() clears m_own before it stops the stream, so a final text delivered from then on is
        // ignored, and what gets saved is the live transcript as it stood.
        if (m_own && recording == m_recording)
            m_state->setLiveTranscript(text);
    };
    QPointer<RecordScreenController> self(this);
    facade->onAudioLevels = [self, recording](const QList<double> &levels) {
        // The capture thread: over to the main thread first.
        QMetaObject::invokeMethod(
            self.data(),
            [self, recording, levels] {
                // Checked here and not when the levels were captured: the recording may have ended
                // while the call was queued, and late levels would overwrite the zeros set by
                // end().
                if (self && self->m_own && recording == self->m_recording && self->m_state)
                    self->m_state->setAudioLevels(levels);
            },
            Qt::QueuedConnection);
    };
    // Comes last so that the callbacks are in place before the first text or level can arrive.
    facade->startStreaming(*m_state);
}

void RecordScreenController::armSilenceStop()
{
    // Timers are not cancelled but outnumbered. With text at 0 s and again at 2 s, the timer due
    // at 3 s holds number 1 while the counter is at 2 and does nothing; the one due at 5 s still
    // matches and stops the recording.
    const quint64 arm = ++m_silenceArm;
    m_schedule(kSilenceStopMs, [self = QPointer(this), arm] {
        if (!self || arm != self->m_silenceArm || !self->m_own || !self->isRecording())
            return;
        // The mode is read again because it may have changed to dictation during the wait.
        if (waitsForSilence(self->m_state->appMode()))
            self->stopRecording();
    });
}

void RecordScreenController::stopRecording()
{
    if (m_own && isRecording())
        end(true);
}

void RecordScreenController::leave()
{
    if (m_own && isRecording())
        end(false);
}

void RecordScreenController::end(bool handOffAfter)
{
    // Voids a silence timer still waiting, so it cannot stop a recording started soon after this
    // one.
    ++m_silenceArm;
    m_services.playSound(false);
    m_state->setAudioLevels(QList<double>(AppState::kLevelBarCount, 0.0));
    // Must be cleared before the state goes to idle; otherwise recordingStateChanged() would take
    // this stop for a cancel and call abortOwnRecording().
    m_own = false;
    transcription()->stopStreaming();
    // Saved before the hand-off, because the answer in command mode replaces the live transcript,
    // and before m_startedAt is reset, because the duration needs it.
    saveTranscript();
    // Idle comes before handOff(), which sets the state to processing for a command; the other way
    // round, this line would end the command's wait at once.
    m_state->setRecordingState(RecordingState::idle);
    if (handOffAfter)
        handOff();
    m_startedAt.reset();
}

// Leaves the shared state alone, since whoever cancelled has already changed it, and plays no stop
// sound.
void RecordScreenController::abortOwnRecording()
{
    ++m_silenceArm;
    m_own = false;
    m_startedAt.reset();
    transcription()->stopStreaming();
}

void RecordScreenController::recordingStateChanged()
{
    // The shared state left "recording" without this screen's stop (Escape
    // cancels through the recording coordinator): drop the screen's own
    // recording, unsaved.
    if (m_own && !isRecording())
        abortOwnRecording();
    Q_EMIT screenStateChanged();
}

void RecordScreenController::restartRecording()
{
    if (!m_own || !isRecording())
        return;
    // A timer armed by text of the old take must not stop the new one.
    ++m_silenceArm;
    transcription()->stopStreaming();
    // Called directly because startRecording() refuses while the state is not idle, and here it is
    // still recording. The text so far is dropped unsaved.
    begin();
}

void RecordScreenController::saveTranscript()
{
    const QString text = m_state->liveTranscript().trimmed();
    if (text.isEmpty())
        return;
    // Milliseconds to seconds with the fraction kept: 4250 ms gives 4.25. Without a start time the
    // duration is 0.
    const double duration = m_startedAt ? m_startedAt->msecsTo(now()) / 1000.0 : 0.0;
    const Transcript transcript =
        Transcript::make(text, m_state->language(), m_state->selectedProvider(), duration);
    // A missing store counts as a failed save, so the user sees the toast in both cases.
    if (m_store && m_store->insert(transcript))
        return;
    qCWarning(lcViews).noquote() << QStringLiteral("[Recorder] The transcript could not be saved");
    m_state->showToast(QStringLiteral("The transcript could not be saved"), QStringLiteral("xmark.circle.fill"));
}

void RecordScreenController::handOff()
{
    const QString live = m_state->liveTranscript();
    qCInfo(lcRodaz).noquote() << QStringLiteral("[Rodaz] autoSend check — mode=%1 transcript='%2' rodazState=%3")
                                     .arg(rawValue(m_state->appMode()), live.left(50),
                                          describe(m_state->rodazState()));
    const QString text = live.trimmed();
    if (text.isEmpty()) {
        qCInfo(lcRodaz).noquote() << QStringLiteral("[autoSend] Empty transcript, skipping");
        return;
    }
    switch (m_state->appMode()) {
    case AppMode::command:
        qCInfo(lcRodaz).noquote() << QStringLiteral("[Command] Sending to LLM: %1").arg(text);
        // Has to be set before the request goes out: the answer is accepted only while the state
        // is processing, and startRecording() is blocked until it leaves that state.
        m_state->setRecordingState(RecordingState::processing);
        handleCommandMode(text);
        break;
    case AppMode::rodaz:
        qCInfo(lcRodaz).noquote() << QStringLiteral("[Rodaz] Sending to coordinator: %1").arg(text);
        handToRodaz(text);
        break;
    case AppMode::dictation:
        qCInfo(lcRodaz).noquote() << QStringLiteral("[Rodaz] Not in rodaz mode, skipping");
        break;
    }
}

void RecordScreenController::handleCommandMode(const QString &prompt)
{
    CommandModeService::Request request;
    request.prompt = prompt;
    request.selectedText = m_services.selectedText();
    request.provider = m_state->selectedLLMProvider();
    request.apiKey = keyFor(*m_state);
    request.openRouterModel = m_state->selectedOpenRouterModel();

    // The answer belongs to the shared state, not to this screen: it still
    // arrives, is shown and copied, and returns the state to idle when the
    // screen has gone meanwhile. A cancel (Escape) takes the state out of
    // "processing" first; the request is then aborted and its answer dropped.
    QPointer<AppState> state = m_state;
    // Stands for the request's lifetime. As a child of the shared state it outlives this screen
    // but not the state, and deleting it is how a cancel reaches the request.
    auto *pending = new QObject(m_state);
    connect(m_state, &AppState::recordingStateChanged, pending, [state, pending] {
        if (!state || state->recordingState() != RecordingState::processing)
            pending->deleteLater();
    });
    // Copied into the lambda so that the completion never touches this controller, which may be
    // gone by then.
    auto copy = m_services.copyToClipboard;
    m_services.complete(request, pending, [state, copy, pending](const LLMResult<QString> &result) {
        pending->deleteLater();
        // deleteLater() takes effect only in the event loop, so an answer can still arrive after a
        // cancel; the state check drops it.
        if (!state || state->recordingState() != RecordingState::processing)
            return;
        if (result.ok()) {
            // Orvel's own window is in front: the answer is shown and put on
            // the clipboard, not pasted.
            const QString answer = result.value().trimmed();
            // A blank answer changes neither the text nor the clipboard; the spoken prompt stays
            // visible and the state still returns to idle below.
            if (!answer.isEmpty()) {
                state->setLiveTranscript(answer);
                copy(answer);
                state->showToast(tr("Answer copied to the clipboard"), QStringLiteral("doc.on.doc"));
            }
        } else {
            state->setLiveTranscript(QStringLiteral("Error: ") + result.error().description());
        }
        // Reached after success and after an error alike. It also triggers the connection above,
        // where a second deleteLater() has no further effect.
        state->setRecordingState(RecordingState::idle);
    });
}

// --- Rodaz -----------------------------------------------------------------

void RecordScreenController::handToRodaz(const QString &text)
{
    // A handler set from outside takes the place of the coordinator. With neither, the text goes
    // nowhere.
    if (m_handToRodaz)
        m_handToRodaz(text);
    else if (m_rodaz)
        m_rodaz->handleTranscript(text);
}

void RecordScreenController::handleReturn()
{
    if (!m_state)
        return;
    if (m_state->appMode() == AppMode::rodaz && m_state->recordingState() == RecordingState::idle
        && m_state->rodazState().kind == RodazExecutionState::Kind::idle) {
        // Typed text goes before spoken text, and a recording starts only when there is neither.
        // In other modes, or during a run, Return acts as the record button.
        if (!m_rodazTextInput.trimmed().isEmpty())
            submitRodazInput();
        else if (!m_state->liveTranscript().trimmed().isEmpty())
            sendToRodaz();
        else
            toggleRecording();
        return;
    }
    toggleRecording();
}

void RecordScreenController::sendToRodaz()
{
    if (!m_state)
        return;
    const QString text = m_state->liveTranscript().trimmed();
    if (!text.isEmpty())
        handToRodaz(text);
}

void RecordScreenController::submitRodazInput()
{
    const QString text = m_rodazTextInput.trimmed();
    qCInfo(lcRodaz).noquote()
        << QStringLiteral("[RodazUI] submitRodazInput called, text='%1' empty=%2").arg(text).arg(text.isEmpty() ? 1 : 0);
    if (text.isEmpty())
        return;
    // The field is not on screen during a run: whatever reaches it then was
    // not the user's (a plan's typing), and never starts another run.
    if (m_rodaz && m_rodaz->isRunning()) {
        qCInfo(lcRodaz).noquote() << QStringLiteral("[RodazUI] A Rodaz run is under way, nothing is sent");
        return;
    }
    qCInfo(lcRodaz).noquote() << QStringLiteral("[RodazUI] Calling rodazCoordinator.handleTranscript");
    handToRodaz(text);
    // Emptied only once the text has been handed on; when a run under way refuses it, the text
    // stays in the field.
    setRodazTextInput(QString());
}

void RecordScreenController::chooseSuggestion(const QString &suggestion)
{
    // Goes through the field so that a suggestion passes the same checks as typed text.
    setRodazTextInput(suggestion);
    submitRodazInput();
}

void RecordScreenController::setRodazTextInput(const QString &text)
{
    if (m_rodazTextInput == text)
        return;
    m_rodazTextInput = text;
    Q_EMIT rodazTextInputChanged();
}

void RecordScreenController::toggleDictation()
{
    m_micDictationActive = !m_micDictationActive;
    Q_EMIT micDictationActiveChanged();
    if (m_micDictationActive)
        toggleRecording();
    else
        stopRecording();
}

void RecordScreenController::refreshSuggestions()
{
    // A list once chosen is kept, so the chips do not change under the user. An empty result is
    // not remembered, and the next call chooses again.
    if (!m_suggestions.isEmpty())
        return;
    QRandomGenerator *random = m_random ? m_random : QRandomGenerator::global();
    m_suggestions = RodazSuggestions::choose(m_services.installedApps(), *random);
    Q_EMIT suggestionsChanged();
}

// --- transcript actions ----------------------------------------------------

void RecordScreenController::copyTranscript()
{
    if (!m_state)
        return;
    m_services.copyToClipboard(m_state->liveTranscript());
    setShowCopied(true);
    m_schedule(kCopiedMs, [self = QPointer(this)] {
        if (self)
            self->setShowCopied(false);
    });
}

void RecordScreenController::clearTranscript()
{
    if (!m_state)
        return;
    // A recording under way goes on after the clear; without this, a timer armed by the cleared
    // text could stop it.
    ++m_silenceArm;
    m_state->setLiveTranscript(QString());
    setShowTranscript(false);
    if (m_state->appMode() != AppMode::rodaz)
        return;
    // A run under way is cancelled, not only marked idle.
    RodazCoordinator::cancelShownRun(*m_state, m_rodaz, m_cancelRodaz);
}

void RecordScreenController::dismissError()
{
    setError(QString());
}

void RecordScreenController::setError(const QString &text)
{
    // Reset even when the text is unchanged, so the flag never outlasts the error it was set for.
    m_errorIsMissingKey = false;
    if (m_error == text)
        return;
    m_error = text;
    Q_EMIT errorTextChanged();
}

void RecordScreenController::setShowTranscript(bool show)
{
    if (m_showTranscript == show)
        return;
    m_showTranscript = show;
    Q_EMIT showTranscriptChanged();
    // showsTranscriptSection is derived from this flag but notifies through screenStateChanged, so
    // both signals are needed.
    Q_EMIT screenStateChanged();
}

void RecordScreenController::setShowCopied(bool show)
{
    if (m_showCopied == show)
        return;
    m_showCopied = show;
    Q_EMIT showCopiedChanged();
}
