#pragma once

#include "Models/AppState.h"
#include "Models/ModelStore.h"
#include "Services/AI/CommandModeService.h"
#include "Services/Rodaz/RodazCoordinator.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class QRandomGenerator;
class TranscriptionService;

// The record screen's decisions. It records through a transcription facade
// of its own, shows the text in the shared live transcript, saves it as a
// transcript when the screen's own recording stops and hands it on by mode:
// to Rodaz, to command mode (whose answer is shown and put on the clipboard,
// never pasted into Orvel's own window), or nowhere for a dictation.
//
// The screen acts only on a recording it started itself. A recording of the
// global shortcut belongs to the recording coordinator: Return, the record
// button and leaving never stop it, save it or change the recording state.
// When the shared state leaves "recording" without the screen's own stop
// (Escape), the screen drops its own recording without saving it.
//
// Rodaz and command recordings stop after 3 s without new text. Leaving the
// screen while it records stops and saves what was said, without handing a
// half-spoken command on. Main thread only.
class RecordScreenController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppState *appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(RodazCoordinator *rodazCoordinator READ rodazCoordinator WRITE setRodazCoordinator NOTIFY
                   rodazCoordinatorChanged)
    Q_PROPERTY(QObject *modelContainer READ modelContainer WRITE setModelContainer NOTIFY modelContainerChanged)

    // The banner's text; empty when there is none.
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(bool showTranscript READ showTranscript NOTIFY showTranscriptChanged)
    Q_PROPERTY(bool showCopied READ showCopied NOTIFY showCopiedChanged)
    Q_PROPERTY(QString rodazTextInput READ rodazTextInput WRITE setRodazTextInput NOTIFY rodazTextInputChanged)
    Q_PROPERTY(bool canSubmitRodazInput READ canSubmitRodazInput NOTIFY rodazTextInputChanged)
    Q_PROPERTY(QStringList suggestions READ suggestions NOTIFY suggestionsChanged)
    Q_PROPERTY(bool micDictationActive READ micDictationActive NOTIFY micDictationActiveChanged)

    // Derived from the shared state, for the layouts.
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY screenStateChanged)
    Q_PROPERTY(bool showsActiveLayout READ showsActiveLayout NOTIFY screenStateChanged)
    Q_PROPERTY(bool showsTranscriptSection READ showsTranscriptSection NOTIFY screenStateChanged)
    Q_PROPERTY(bool showsActions READ showsActions NOTIFY screenStateChanged)
    Q_PROPERTY(bool showsSendChip READ showsSendChip NOTIFY screenStateChanged)
    Q_PROPERTY(bool showsRodazInput READ showsRodazInput NOTIFY screenStateChanged)

public:
    static constexpr int kSilenceStopMs = 3000;
    static constexpr int kCopiedMs = 1500;

    // Runs `action` after `ms` milliseconds on the main thread.
    using Scheduler = std::function<void(int ms, std::function<void()> action)>;

    // What the screen reaches outside itself; each has a default.
    struct Services {
        std::function<std::optional<QString>()> selectedText;
        std::function<void(const CommandModeService::Request &, QObject *context, CommandModeService::Completion)>
            complete;
        std::function<void(const QString &text)> copyToClipboard;
        std::function<void(bool start)> playSound; // the push-to-talk start or stop sound
        std::function<QStringList()> installedApps;
    };

    explicit RecordScreenController(QObject *parent = nullptr);
    ~RecordScreenController() override;

    AppState *appState() const { return m_state; }
    void setAppState(AppState *state);
    RodazCoordinator *rodazCoordinator() const { return m_rodaz; }
    void setRodazCoordinator(RodazCoordinator *coordinator);
    QObject *modelContainer() const { return m_store; }
    void setModelContainer(QObject *store);

    // Tests replace the facade (not owned), the clock, the timers, the
    // random source and the services; before the first recording.
    void setTranscription(TranscriptionService *facade);
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }
    void setScheduler(Scheduler scheduler) { m_schedule = std::move(scheduler); }
    void setRandom(QRandomGenerator *random) { m_random = random; }
    void setServices(Services services);
    // Where typed and spoken commands go; by default the coordinator.
    void setRodazHandler(std::function<void(const QString &)> handle) { m_handToRodaz = std::move(handle); }
    void setRodazCanceller(std::function<void()> cancel) { m_cancelRodaz = std::move(cancel); }

    QString errorText() const { return m_error; }
    bool showTranscript() const { return m_showTranscript; }
    bool showCopied() const { return m_showCopied; }
    QString rodazTextInput() const { return m_rodazTextInput; }
    void setRodazTextInput(const QString &text);
    bool canSubmitRodazInput() const { return !m_rodazTextInput.trimmed().isEmpty(); }
    QStringList suggestions() const { return m_suggestions; }
    bool micDictationActive() const { return m_micDictationActive; }
    // A recording this screen started is under way.
    bool ownsRecording() const { return m_own; }

    bool isRecording() const;
    bool showsActiveLayout() const;
    bool showsTranscriptSection() const;
    bool showsActions() const;
    bool showsSendChip() const;
    bool showsRodazInput() const;

    // The record button: stops the screen's own recording, else starts one.
    Q_INVOKABLE void toggleRecording();
    Q_INVOKABLE void startRecording();
    Q_INVOKABLE void stopRecording();
    // The Return key; always taken.
    Q_INVOKABLE void handleReturn();
    Q_INVOKABLE void sendToRodaz();
    Q_INVOKABLE void submitRodazInput();
    Q_INVOKABLE void chooseSuggestion(const QString &suggestion);
    // The Rodaz input's microphone toggle.
    Q_INVOKABLE void toggleDictation();
    Q_INVOKABLE void copyTranscript();
    Q_INVOKABLE void clearTranscript();
    Q_INVOKABLE void dismissError();
    // Chooses the chips once per screen.
    Q_INVOKABLE void refreshSuggestions();
    // The screen goes away: its own recording stops and is saved, not handed on.
    Q_INVOKABLE void leave();

Q_SIGNALS:
    void appStateChanged();
    void rodazCoordinatorChanged();
    void modelContainerChanged();
    void errorTextChanged();
    void showTranscriptChanged();
    void showCopiedChanged();
    void rodazTextInputChanged();
    void suggestionsChanged();
    void micDictationActiveChanged();
    void screenStateChanged();

private:
    void begin();
    void end(bool handOff);
    void abortOwnRecording();
    void restartRecording();
    void recordingStateChanged();
    void armSilenceStop();
    void saveTranscript();
    void handOff();
    void handleCommandMode(const QString &prompt);
    void handToRodaz(const QString &text);
    void setError(const QString &text);
    void setShowTranscript(bool show);
    void setShowCopied(bool show);
    TranscriptionService *transcription();
    QDateTime now() const { return m_now ? m_now() : QDateTime::currentDateTime(); }

    QPointer<AppState> m_state;
    QPointer<RodazCoordinator> m_rodaz;
    QPointer<ModelStore> m_store;
    std::unique_ptr<TranscriptionService> m_ownTranscription;
    TranscriptionService *m_transcription = nullptr;
    std::function<QDateTime()> m_now;
    Scheduler m_schedule;
    QRandomGenerator *m_random = nullptr;
    Services m_services;
    std::function<void(const QString &)> m_handToRodaz;
    std::function<void()> m_cancelRodaz;

    bool m_own = false;
    std::optional<QDateTime> m_startedAt;
    quint64 m_silenceArm = 0;
    quint64 m_recording = 0;
    QString m_error;
    bool m_errorIsMissingKey = false;
    bool m_showTranscript = false;
    bool m_showCopied = false;
    QString m_rodazTextInput;
    QStringList m_suggestions;
    bool m_micDictationActive = true;
};
