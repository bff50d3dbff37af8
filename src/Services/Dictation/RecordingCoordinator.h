#pragma once

#include "Models/Enums.h"
#include "Services/Dictation/TextInjectionService.h"
#include "Services/Rez/TranscriptionService.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AppState;
class KeptRecordings;
class ModePicker;
class ModelStore;
class QThread;
class QTimer;
class RodazCoordinator;
class StatusPill;
class VocraTTSService;

// Where dictated text goes: the cursor of the focused application. The
// coordinator sends everything through this seam so tests can watch it.
class TextInjector
{
public:
    using PasteOutcome = TextInjectionService::PasteOutcome;
    using PasteDone = TextInjectionService::PasteDone;

    virtual ~TextInjector() = default;
    // Main thread: paste at the cursor through the clipboard; done tells
    // (on the main thread) whether the text arrived.
    virtual void typeAtCursor(const QString &text, PasteDone done) = 0;
    // Any thread; waits a short while at most for the selection's owner.
    virtual std::optional<QString> getSelectedText() = 0;
    // Called on the streaming queue; each returns once its keystrokes are
    // sent, false when they could not be.
    virtual bool deleteCharacters(int count) = 0;
    virtual bool typeText(const QString &text) = 0;
    // Main thread: the text waits on the clipboard for the user to paste.
    virtual void leaveOnClipboard(const QString &text) = 0;

    // The platform's: TextInjectionService.
    static TextInjector *platform();
};

// Turns the global shortcuts into recordings and routes their text by mode.
// It is the one observer of the hotkey notifications: push-to-talk runs one
// recording from key-down to result (dictation text typed while speaking and
// corrected, or pasted, then remembered, saved and announced; Rodaz text
// handed to the Rodaz coordinator; command-mode text answered by a model and
// pasted), and it carries re-paste, Escape and the mode switch.
//
// One instance per process, created at start-up. The start-up wiring hands it
// the shared state, the store, the Rodaz coordinator, the status pill and the
// mode picker (all held weakly); without a pill nothing is shown. Main thread
// only, apart from the streaming queue that types dictated words one
// comparison at a time.
class RecordingCoordinator : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created once at start-up")

public:
    // transcription and injector: tests hand in stand-ins; by default the
    // coordinator owns a facade on the platform's microphone and types
    // through the platform's text injection.
    explicit RecordingCoordinator(QObject *parent = nullptr,
                                  std::unique_ptr<TranscriptionService> transcription = {},
                                  TextInjector *injector = nullptr);
    ~RecordingCoordinator() override;

    TranscriptionService *transcription() const { return m_transcription.get(); }

    AppState *appState() const;
    void setAppState(AppState *state);
    ModelStore *modelContainer() const;
    void setModelContainer(ModelStore *store);
    RodazCoordinator *rodazCoordinator() const;
    void setRodazCoordinator(RodazCoordinator *coordinator);
    StatusPill *pill() const;
    void setPill(StatusPill *pill);
    ModePicker *modePicker() const;
    void setModePicker(ModePicker *picker);
    // Where the recordings of failed dictations are kept; none are while unset.
    void setKeptRecordings(KeptRecordings *recordings);
    // Speaks the mode's phrase after a switch; nothing is spoken while unset.
    void setSpeechService(VocraTTSService *speech);

    enum class MicrophoneAccess { authorized, denied, notDetermined };
    // How microphone access is read; by default: granted when an input device exists.
    void setMicrophoneAccessCheck(std::function<MicrophoneAccess()> check) { m_microphoneAccess = std::move(check); }

    // The recording lifecycle.
    void hotkeyDown();
    void hotkeyUp() { finishRecording(); }
    void finishRecording();

    // Streaming injection and the silence stop of Rodaz and command recordings.
    void applyInjectionDiff(const QString &text);
    void resetRodazSilenceTimer();
    void cancelRodazSilenceTimer();
    void autoStopRodazRecording();

    // The shortcut actions.
    void rePasteLastTranscript();
    void cancelAll();
    void toggleMode();

    static constexpr int kSilenceStopMs = 3000;
    // Tests shorten the silence stop.
    void setSilenceStopInterval(std::chrono::milliseconds interval) { m_silenceStopMs = int(interval.count()); }

Q_SIGNALS:
    void appStateChanged();
    void modelContainerChanged();
    void rodazCoordinatorChanged();
    void pillChanged();
    void modePickerChanged();

private:
    void observeNotifications();
    void startEngineIfStillRecording();
    void deliverFinalText(const QString &engineText, AppMode mode, qint64 releasedAtMs, quint64 recording);
    void finishDictation(AppState &state, const QString &text, bool streamed);
    void injectAndSave(AppState &state, const QString &text);
    void saveTranscript(const QString &text, double duration, const AppState &state);
    // Shows in the bubble why a paste did not reach the cursor.
    TextInjector::PasteDone pasteOutcomeReporter();
    void reportStreamingFailure(const QString &text);
    void handleCommandMode(const QString &transcript, quint64 recording);
    void continueCommandMode(const QString &prompt, const std::optional<QString> &selectedText, quint64 recording);
    double secondsSinceStart() const;
    // The engine's error, when the recording failed in part or in whole.
    std::optional<QString> engineError() const;
    // kept: the recording is kept in History, and the bubble says so.
    void showEngineError(const QString &error, bool kept = false);
    void showPartialResult(const QString &error, bool kept);
    // Keeps the recording of a dictation that lost part or all of its text.
    bool keepLostRecording(const AppState &state, const QString &reason, bool partial);
    void releaseRodazListening(AppState &state);
    void setStreamingInjection(bool value) { m_isStreamingInjection = value; }
    // The first n user-perceived characters.
    static QString leadingCharacters(const QString &text, int n);
    // No level on any bar.
    static QList<double> silentLevels();

    std::unique_ptr<TranscriptionService> m_transcription;
    TextInjector *m_injector;
    std::optional<QDateTime> m_recordingStartDate;
    QElapsedTimer m_recordingClock;
    QTimer *m_rodazSilenceTimer = nullptr;
    bool m_isStreamingInjection = false;
    int m_silenceStopMs = kSilenceStopMs;
    // Set at a Rodaz-mode key-down until its release is routed.
    bool m_rodazListening = false;
    // Raised by every accepted key-down and by Escape: results that belong
    // to an earlier recording are dropped.
    quint64 m_recording = 0;

    // The streaming queue: a thread of its own that alone reads and writes
    // the typed words and sends their keystrokes.
    class StreamingQueue;
    std::unique_ptr<StreamingQueue> m_streamingQueue;

    QPointer<AppState> m_appState;
    QPointer<ModelStore> m_modelContainer;
    QPointer<RodazCoordinator> m_rodazCoordinator;
    QPointer<StatusPill> m_pill;
    QPointer<ModePicker> m_modePicker;
    QPointer<VocraTTSService> m_speech;
    QPointer<KeptRecordings> m_keptRecordings;
    std::function<MicrophoneAccess()> m_microphoneAccess;
};
