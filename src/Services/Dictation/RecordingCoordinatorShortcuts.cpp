// The recording coordinator's shortcut actions besides push-to-talk: the
// re-paste of the last transcript, Escape (which cancels everything under
// way) and the mode switch.
#include "Services/Dictation/RecordingCoordinator.h"

#include "Core/Logging.h"
#include "Models/AppState.h"
#include "Services/AI/VocraTTSService.h"
#include "Services/Dictation/ModePicker.h"
#include "Services/Dictation/SoundService.h"
#include "Services/Dictation/StatusPill.h"
#include "Services/Rodaz/RodazCoordinator.h"

// Works only from idle, so a re-paste cannot mix with a recording or an answer under way. It
// leaves m_recording alone, as it starts nothing that could be overtaken.
void RecordingCoordinator::rePasteLastTranscript()
{
    AppState *state = m_appState;
    if (!state || state->recordingState() != RecordingState::idle)
        return;
    // Trimmed before the test, so a transcript of nothing but white space is reported as nothing
    // to paste.
    const QString text = state->lastTranscript().trimmed();
    if (text.isEmpty()) {
        if (m_pill)
            m_pill->showFailure(QStringLiteral("Nothing to paste"), QStringLiteral("No transcript to paste"));
        return;
    }
    if (m_pill)
        m_pill->showDone(text);
    SoundService::shared()->play(SoundService::Cue::start);
    m_injector->typeAtCursor(text, pasteOutcomeReporter());
}

// Brings everything back to rest, whatever stage it is in. The steps outside the state check also
// run from idle, so leftover text, levels, a Rodaz pipeline or a visible pill are cleared then
// too.
void RecordingCoordinator::cancelAll()
{
    AppState *state = m_appState;
    if (!state)
        return;
    qCInfo(lcDictation).noquote() << QStringLiteral("[RecordingCoordinator] cancelAll (Esc)");
    cancelRodazSilenceTimer();
    ++m_recording; // whatever is still on its way belongs to a cancelled recording
    // Only a recording or its processing needs stopping; Escape pressed in idle therefore makes no
    // stop sound.
    if (state->recordingState() != RecordingState::idle) {
        m_transcription->stopStreaming();
        setStreamingInjection(false);
        SoundService::shared()->playStop();
        state->setRecordingState(RecordingState::idle);
    }
    m_rodazListening = false;
    state->setLiveTranscript(QString());
    state->setAudioLevels(silentLevels());
    if (m_rodazCoordinator)
        m_rodazCoordinator->cancelPipeline();
    if (m_pill)
        m_pill->hide();
}

// With a mode picker set, the shortcut only opens or closes it and the mode stays as it is.
// Without one, each call moves one mode on and announces it by pill, sound and, if set, speech.
void RecordingCoordinator::toggleMode()
{
    AppState *state = m_appState;
    if (!state || state->recordingState() != RecordingState::idle)
        return;
    if (m_modePicker) {
        if (m_modePicker->isVisible())
            m_modePicker->hide();
        else
            m_modePicker->show();
        return;
    }

    const AppMode current = state->appMode();
    // Done before the mode changes, so a result left over from Rodaz is not carried into the next
    // mode.
    if (current == AppMode::rodaz)
        state->setRodazState(RodazExecutionState::idle());
    // The cycle runs from dictation to rodaz to command and back, so three presses return to the
    // start. The last branch also catches a value other than the first two, which leads to
    // dictation.
    const AppMode next = current == AppMode::dictation ? AppMode::rodaz
        : current == AppMode::rodaz                    ? AppMode::command
                                                       : AppMode::dictation;
    state->setAppMode(next);
    if (m_pill)
        m_pill->showModeSwitched(next);
    SoundService::shared()->play(SoundService::Cue::mode);
    qCInfo(lcDictation).noquote() << QStringLiteral("[Mode] Switched to %1").arg(description(next));
    const QString phrase = next == AppMode::dictation ? QStringLiteral("Dictation mode")
        : next == AppMode::rodaz                      ? QStringLiteral("Rodaz mode activated")
                                                      : QStringLiteral("LLM mode");
    if (m_speech)
        m_speech->speak(phrase);
}
