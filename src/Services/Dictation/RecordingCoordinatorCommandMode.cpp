// The recording coordinator's command mode: the spoken prompt and the text
// selected in the focused application go to a model, whose answer is pasted
// at the cursor.
#include "Services/Dictation/RecordingCoordinator.h"

#include "Core/Logging.h"
#include "Models/AppState.h"
#include "Services/AI/CommandModeService.h"
#include "Services/Dictation/SoundService.h"
#include "Services/Dictation/StatusPill.h"
#include "Services/Net/ServiceFailure.h"

#include <QThreadPool>

// First half of a command, up to the moment the selection is known. The recording number travels
// untouched through the pool thread and back, so that continueCommandMode can tell whether this
// command is still the current one.
void RecordingCoordinator::handleCommandMode(const QString &transcript, quint64 recording)
{
    const QString prompt = transcript.trimmed();
    if (prompt.isEmpty()) {
        // An empty prompt has two causes: an engine error is shown, while plain silence just takes
        // the pill away. Both end in idle, because no later step will run to reset the state.
        if (const auto error = engineError())
            showEngineError(*error);
        else if (m_pill)
            m_pill->hide();
        if (m_appState)
            m_appState->setRecordingState(RecordingState::idle);
        return;
    }
    // Reading the selection waits for its owner: never on the main thread.
    QPointer<RecordingCoordinator> self(this);
    // Copied out so that the pool thread reads no member of the coordinator. The injector
    // therefore has to outlive the task.
    TextInjector *injector = m_injector;
    QThreadPool::globalInstance()->start([self, injector, prompt, recording] {
        const std::optional<QString> selected = injector->getSelectedText();
        if (!self)
            return;
        // Queued to the coordinator's thread, so the state, the pill and the current recording
        // number are read there and not on the pool thread.
        QMetaObject::invokeMethod(self.data(), [self, prompt, selected, recording] {
            if (self)
                self->continueCommandMode(prompt, selected, recording);
        }, Qt::QueuedConnection);
    });
}

// Second half of a command: asks the model and hands its answer to the injector. Past the first
// check, the missing-key exit and a callback that is still current both set the state back to
// idle. A dropped command leaves the state alone, since it may already belong to a newer
// recording.
void RecordingCoordinator::continueCommandMode(const QString &prompt, const std::optional<QString> &selectedText,
                                               quint64 recording)
{
    AppState *state = m_appState;
    // If this command carries number 4 and Escape has raised m_recording to 5, the two differ and
    // no request is sent.
    if (!state || recording != m_recording)
        return; // cancelled meanwhile

    if (m_pill)
        m_pill->show(StatusPill::PillState::processing());
    // Read once and captured by the callback, so a failure names the provider that was asked even
    // if the selection changes while the answer is on its way.
    const LLMProvider provider = state->selectedLLMProvider();
    const QString key = state->activeLLMKey();
    if (key.isEmpty()) {
        if (m_pill)
            m_pill->showFailure(QStringLiteral("No API key"),
                                CommandModeService::failureReason(LLMError::noAPIKey(description(provider)), provider));
        SoundService::shared()->play(SoundService::Cue::error);
        state->setRecordingState(RecordingState::idle);
        return;
    }

    CommandModeService::Request request;
    request.prompt = prompt;
    request.selectedText = selectedText;
    request.provider = provider;
    request.apiKey = key;
    request.openRouterModel = state->selectedOpenRouterModel();

    QPointer<RecordingCoordinator> self(this);
    CommandModeService::complete(request, this, [self, recording, provider](const LLMResult<QString> &result) {
        if (!self || recording != self->m_recording)
            return; // Escape came first: the answer is dropped, never pasted
        AppState *state = self->m_appState;
        if (!state)
            return;
        if (result.ok()) {
            const QString answer = result.value().trimmed();
            // The answer was trimmed first, so one made only of spaces or line breaks counts as no
            // answer and is reported instead of pasted.
            if (!answer.isEmpty()) {
                state->setLiveTranscript(answer);
                // The pill gets only the first 60 characters; the whole answer goes to the live
                // transcript and the cursor.
                if (self->m_pill)
                    self->m_pill->showDone(leadingCharacters(answer, 60));
                self->m_injector->typeAtCursor(answer, self->pasteOutcomeReporter());
            } else {
                if (self->m_pill)
                    self->m_pill->showFailure(QStringLiteral("No answer"),
                                              ServiceFailure::of(ServiceFailure::Kind::noText)
                                                  .sentence(description(provider), CommandModeService::keyPlace(provider)));
                SoundService::shared()->play(SoundService::Cue::error);
            }
        } else {
            qCInfo(lcDictation).noquote()
                << QStringLiteral("[RecordingCoordinator] Command failed: %1").arg(result.error().description());
            if (self->m_pill)
                self->m_pill->showFailure(QStringLiteral("No answer"),
                                          CommandModeService::failureReason(result.error(), provider));
            SoundService::shared()->play(SoundService::Cue::error);
        }
        // Shared by the answer, the empty answer and the failure. It does not wait for the paste,
        // whose outcome arrives through the reporter.
        state->setRecordingState(RecordingState::idle);
    });
}
