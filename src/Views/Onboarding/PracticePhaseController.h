#pragma once

#include "Models/KeyboardShortcutCombo.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>

class AppState;
class CaptureTimer;
class TranscriptionService;
struct GlobalKeyEvent;

// The tutorial's practice: the user holds the push-to-talk shortcut in
// Orvel's window, speaks and lets go. The phase recognises the shortcut
// itself (the global shortcuts are not registered during onboarding),
// streams the microphone through a transcription facade of its own while the
// keys are held and counts the hold in tenths of a second. A hold of half a
// second passes; its words are then transcribed to the end and shown. Wrong
// keys flash a hint naming the expected keys. A hold whose microphone did not
// record (no sound server, the input gone) does not pass: the key caps turn
// red and the hint says why. Main thread only.
class PracticePhaseController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AppState *appState READ appState WRITE setAppState NOTIFY appStateChanged)
    // True while the phase is on screen: it listens to the window's keys.
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(QStringList shortcutKeys READ shortcutKeys NOTIFY shortcutKeysChanged)
    Q_PROPERTY(QString liveTranscript READ liveTranscript NOTIFY liveTranscriptChanged)
    Q_PROPERTY(QList<double> audioLevels READ audioLevels NOTIFY audioLevelsChanged)
    // "normal", "active", "success" or "error": the look of every key cap.
    Q_PROPERTY(QString keyCapState READ keyCapState NOTIFY keyCapStateChanged)
    Q_PROPERTY(bool isHolding READ isHolding NOTIFY isHoldingChanged)
    Q_PROPERTY(double holdDuration READ holdDuration NOTIFY holdDurationChanged)
    Q_PROPERTY(bool practiceSuccess READ practiceSuccess NOTIFY practiceSuccessChanged)
    Q_PROPERTY(bool showTranscript READ showTranscript NOTIFY showTranscriptChanged)
    Q_PROPERTY(QString hintText READ hintText NOTIFY hintTextChanged)
    Q_PROPERTY(bool wrongKeyFlash READ wrongKeyFlash NOTIFY wrongKeyFlashChanged)

public:
    static constexpr std::chrono::milliseconds kTick{100};
    static constexpr int kPassTicks = 5; // half a second
    static constexpr std::chrono::milliseconds kFlash{600};
    static constexpr std::chrono::milliseconds kRevealDelay{500};

    explicit PracticePhaseController(QObject *parent = nullptr);
    ~PracticePhaseController() override;

    AppState *appState() const { return m_state; }
    void setAppState(AppState *state);
    bool isActive() const { return m_active; }
    void setActive(bool active);

    QStringList shortcutKeys() const;
    QString liveTranscript() const { return m_liveTranscript; }
    QList<double> audioLevels() const { return m_audioLevels; }
    QString keyCapState() const { return m_keyCapState; }
    bool isHolding() const { return m_isHolding; }
    double holdDuration() const { return m_holdTicks / 10.0; }
    bool practiceSuccess() const { return m_practiceSuccess; }
    bool showTranscript() const { return m_showTranscript; }
    QString hintText() const { return m_hintText; }
    bool wrongKeyFlash() const { return m_wrongKeyFlash; }

    // One key event that reached Orvel's window while the phase is on
    // screen; true when the phase takes it (no one else sees it).
    bool handleKeyEvent(const GlobalKeyEvent &event);

    // Whether a key down is the shortcut: its key, with every modifier the
    // shortcut needs held (more held modifiers do not matter).
    static bool matchesShortcut(const GlobalKeyEvent &event, const KeyboardShortcutCombo &shortcut);

    // Tests stand in for the engine and the clock (before the phase is shown).
    void setTranscription(std::unique_ptr<TranscriptionService> transcription);
    void setTimer(CaptureTimer *timer);
    // Tests feed the phase's keys themselves instead of the window's.
    void setListensToWindow(bool listens) { m_listensToWindow = listens; }

Q_SIGNALS:
    void appStateChanged();
    void activeChanged();
    void shortcutKeysChanged();
    void liveTranscriptChanged();
    void audioLevelsChanged();
    void keyCapStateChanged();
    void isHoldingChanged();
    void holdDurationChanged();
    void practiceSuccessChanged();
    void showTranscriptChanged();
    void hintTextChanged();
    void wrongKeyFlashChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void installMonitors();
    void removeMonitors();
    void startHolding();
    void endHolding();
    void flashWrongKey();
    void watchMicrophone();
    void showMicrophoneFailure(const QString &reason);
    void scheduleTick();
    void transcriptionFinished(const QString &text);

    void setLiveTranscript(const QString &value);
    void setAudioLevels(const QList<double> &value);
    void setKeyCapState(const QString &value);
    void setIsHolding(bool value);
    void setHoldTicks(int ticks);
    void setPracticeSuccess(bool value);
    void setShowTranscript(bool value);
    void setHintText(const QString &value);
    void setWrongKeyFlash(bool value);

    QPointer<AppState> m_state;
    std::unique_ptr<TranscriptionService> m_transcription;
    CaptureTimer *m_timer;
    bool m_active = false;
    bool m_listensToWindow = true;
    bool m_filterInstalled = false;

    KeyboardShortcutCombo m_shortcut; // read when the phase is shown
    QString m_liveTranscript;
    QList<double> m_audioLevels;
    QString m_keyCapState;
    bool m_isHolding = false;
    int m_holdTicks = 0;
    bool m_practiceSuccess = false;
    bool m_showTranscript = false;
    QString m_hintText;
    bool m_wrongKeyFlash = false;

    bool m_streaming = false;       // a stream runs (held, or finishing)
    bool m_finishing = false;       // the passed hold's words are on their way
    bool m_revealDue = false;       // half a second has passed since the pass
    quint64 m_tickGeneration = 0;   // a hold's ticks; a new hold or its end retires them
    quint64 m_streamGeneration = 0; // a stream's final text; leaving retires it
};
