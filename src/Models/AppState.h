/*
 * Declares the state object shared by C++ and QML. C++ uses the public typed getters and setters;
 * for enumerated values the QML properties go through private converters, which moc's generated
 * code can call because it belongs to the class. Some values are derived from others: isBusy is
 * cached and recomputed by the state setters, while the active keys are looked up on each read. A
 * derived property stays current in QML only if its notifier fires for a change in each of its
 * sources.
 */
#pragma once

#include "Models/Enums.h"
#include "Models/KeyboardShortcutCombo.h"
#include "Models/RodazExecutionState.h"
#include "Models/TranscriptionLanguage.h"

#include <QObject>
#include <QSettings>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <optional>

// A forward declaration is enough because the class holds just a pointer, so users of this header
// do not depend on the secret store's own header.
class SecretStore;

// The one observable object that holds Orvel's settings and live state.
// Settings load from the settings file (API keys from the keychain) at
// creation and are written back on every assignment; observers hear only of
// real changes. Everything runs on the main thread except isBusy(), which
// any thread may read.
//
// QML sees enumerations by their raw values (or names for the live states).
class AppState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created once at start-up")

    Q_PROPERTY(bool hasCompletedOnboarding READ hasCompletedOnboarding WRITE setHasCompletedOnboarding NOTIFY hasCompletedOnboardingChanged)
    Q_PROPERTY(int onboardingStep READ onboardingStepValue WRITE setOnboardingStepValue NOTIFY onboardingStepChanged)
    Q_PROPERTY(QString selectedProvider READ selectedProviderRaw NOTIFY selectedProviderChanged)
    Q_PROPERTY(QString appMode READ appModeRaw WRITE setAppModeRaw NOTIFY appModeChanged)
    Q_PROPERTY(bool ttsEnabled READ ttsEnabled WRITE setTtsEnabled NOTIFY ttsEnabledChanged)
    Q_PROPERTY(QString selectedTTSVoice READ selectedTTSVoice WRITE setSelectedTTSVoice NOTIFY selectedTTSVoiceChanged)
    Q_PROPERTY(QString groqKey READ groqKey WRITE setGroqKey NOTIFY groqKeyChanged)
    Q_PROPERTY(QString elevenLabsKey READ elevenLabsKey WRITE setElevenLabsKey NOTIFY elevenLabsKeyChanged)
    Q_PROPERTY(QString selectedLLMProvider READ selectedLLMProviderRaw WRITE setSelectedLLMProviderRaw NOTIFY selectedLLMProviderChanged)
    Q_PROPERTY(QString openAIKey READ openAIKey WRITE setOpenAIKey NOTIFY openAIKeyChanged)
    Q_PROPERTY(QString anthropicKey READ anthropicKey WRITE setAnthropicKey NOTIFY anthropicKeyChanged)
    Q_PROPERTY(QString openRouterKey READ openRouterKey WRITE setOpenRouterKey NOTIFY openRouterKeyChanged)
    Q_PROPERTY(QString selectedOpenRouterModel READ selectedOpenRouterModelRaw WRITE setSelectedOpenRouterModelRaw NOTIFY selectedOpenRouterModelChanged)
    Q_PROPERTY(QString scriptExecutionTrust READ scriptExecutionTrustRaw WRITE setScriptExecutionTrustRaw NOTIFY scriptExecutionTrustChanged)
    Q_PROPERTY(QStringList modeSwitchShortcutKeys READ modeSwitchShortcutKeys NOTIFY modeSwitchShortcutChanged)
    Q_PROPERTY(QStringList rePasteShortcutKeys READ rePasteShortcutKeys NOTIFY rePasteShortcutChanged)
    Q_PROPERTY(QStringList shortcutKeys READ shortcutKeys NOTIFY shortcutChanged)
    Q_PROPERTY(QString language READ languageRaw WRITE setLanguageRaw NOTIFY languageChanged)
    Q_PROPERTY(double silenceTimeout READ silenceTimeout WRITE setSilenceTimeout NOTIFY silenceTimeoutChanged)
    Q_PROPERTY(QString selectedAudioDevice READ selectedAudioDevice WRITE setSelectedAudioDevice NOTIFY selectedAudioDeviceChanged)

    Q_PROPERTY(QString rodazStateKind READ rodazStateKind NOTIFY rodazStateChanged)
    Q_PROPERTY(QString recordingState READ recordingStateName NOTIFY recordingStateChanged)
    Q_PROPERTY(QString liveTranscript READ liveTranscript WRITE setLiveTranscript NOTIFY liveTranscriptChanged)
    Q_PROPERTY(QList<double> audioLevels READ audioLevels NOTIFY audioLevelsChanged)
    Q_PROPERTY(QString lastTranscript READ lastTranscript WRITE setLastTranscript NOTIFY lastTranscriptChanged)
    Q_PROPERTY(QString currentView READ currentViewName WRITE setCurrentViewName NOTIFY currentViewChanged)
    Q_PROPERTY(QString settingsTab READ settingsTabRaw WRITE setSettingsTabRaw NOTIFY settingsTabChanged)
    Q_PROPERTY(QString toastMessage READ toastMessageText NOTIFY toastMessageChanged)
    Q_PROPERTY(QString toastIcon READ toastIcon NOTIFY toastIconChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    Q_PROPERTY(QString activeAPIKey READ activeAPIKey NOTIFY groqKeyChanged)
    Q_PROPERTY(QString activeLLMKey READ activeLLMKey NOTIFY activeLLMKeyChanged)
    Q_PROPERTY(QString keychainError READ keychainError NOTIFY keychainErrorChanged)
    // The push-to-talk shortcut as shown ("Super+Page Up") while another
    // program holds it, so it cannot be Orvel's; empty otherwise. Not stored.
    Q_PROPERTY(QString takenShortcut READ takenShortcut WRITE setTakenShortcut NOTIFY takenShortcutChanged)

public:
    // settings: the user's settings file; secrets: where API keys live.
    // Both must outlive the state.
    AppState(QSettings *settings, SecretStore *secrets, QObject *parent = nullptr);
    ~AppState() override;

    // Opens the user's settings file ($XDG_CONFIG_HOME/Orvel/Orvel.conf),
    // creating it readable by the user alone.
    static std::unique_ptr<QSettings> openUserSettings();

    // --- persisted settings ------------------------------------------------
    bool hasCompletedOnboarding() const { return m_hasCompletedOnboarding; }
    // The setters for persisted settings hand the value to QSettings, which keeps it in memory and
    // writes it to disk later by itself. API keys go to storeKey() instead.
    void setHasCompletedOnboarding(bool value);
    OnboardingStep onboardingStep() const { return m_onboardingStep; }
    void setOnboardingStep(OnboardingStep value);
    STTProvider selectedProvider() const { return m_selectedProvider; }
    void setSelectedProvider(STTProvider value);
    AppMode appMode() const { return m_appMode; }
    void setAppMode(AppMode value);
    bool ttsEnabled() const { return m_ttsEnabled; }
    void setTtsEnabled(bool value);
    QString selectedTTSVoice() const { return m_selectedTTSVoice; }
    void setSelectedTTSVoice(const QString &value);
    QString groqKey() const { return m_groqKey; }
    // Also emits activeLLMKeyChanged while Groq is the selected LLM provider, because this key
    // then serves both activeAPIKey() and activeLLMKey().
    void setGroqKey(const QString &value);
    QString elevenLabsKey() const { return m_elevenLabsKey; }
    // Feeds neither of the active keys, so no derived signal goes with it.
    void setElevenLabsKey(const QString &value);
    LLMProvider selectedLLMProvider() const { return m_selectedLLMProvider; }
    // Changes which stored key activeLLMKey() returns; the keys themselves are kept, so switching
    // back needs no new entry.
    void setSelectedLLMProvider(LLMProvider value);
    QString openAIKey() const { return m_openAIKey; }
    void setOpenAIKey(const QString &value);
    QString anthropicKey() const { return m_anthropicKey; }
    void setAnthropicKey(const QString &value);
    QString openRouterKey() const { return m_openRouterKey; }
    void setOpenRouterKey(const QString &value);
    // Kept independently of the selected provider: choosing another one and coming back leaves the
    // model as it was.
    OpenRouterModel selectedOpenRouterModel() const { return m_selectedOpenRouterModel; }
    void setSelectedOpenRouterModel(OpenRouterModel value);
    ScriptExecutionTrust scriptExecutionTrust() const { return m_scriptExecutionTrust; }
    void setScriptExecutionTrust(ScriptExecutionTrust value);
    KeyboardShortcutCombo modeSwitchShortcut() const { return m_modeSwitchShortcut; }
    // QML can read the shown keys of a shortcut but has no property to write one, so changes come
    // from C++ through this setter and the two like it below.
    void setModeSwitchShortcut(const KeyboardShortcutCombo &value);
    KeyboardShortcutCombo rePasteShortcut() const { return m_rePasteShortcut; }
    void setRePasteShortcut(const KeyboardShortcutCombo &value);
    KeyboardShortcutCombo shortcut() const { return m_shortcut; } // push-to-talk
    void setShortcut(const KeyboardShortcutCombo &value);
    TranscriptionLanguage language() const { return m_language; }
    void setLanguage(TranscriptionLanguage value);
    double silenceTimeout() const { return m_silenceTimeout; }
    void setSilenceTimeout(double value);
    QString selectedAudioDevice() const { return m_selectedAudioDevice; }
    void setSelectedAudioDevice(const QString &value);

    // --- live state --------------------------------------------------------
    RodazExecutionState rodazState() const { return m_rodazState; }
    // Recomputes isBusy() as well, even when the new value equals the present one.
    void setRodazState(const RodazExecutionState &value);
    RecordingState recordingState() const { return m_recordingState; }
    void setRecordingState(RecordingState value);
    QString liveTranscript() const { return m_liveTranscript; }
    void setLiveTranscript(const QString &value);
    QList<double> audioLevels() const { return m_audioLevels; }
    // For C++ callers: the QML property audioLevels has no WRITE.
    void setAudioLevels(const QList<double> &value);
    QString lastTranscript() const { return m_lastTranscript; }
    void setLastTranscript(const QString &value);
    AppView currentView() const { return m_currentView; }
    void setCurrentView(AppView value);
    SettingsTab settingsTab() const { return m_settingsTab; }
    void setSettingsTab(SettingsTab value);
    // No value means no toast, whereas an empty text still counts as one. ToastController relies
    // on this when it tests has_value().
    std::optional<QString> toastMessage() const { return m_toastMessage; }
    // std::nullopt removes the toast. ToastController does this when its delay ends, and
    // clearToast() does it on request.
    void setToastMessage(const std::optional<QString> &value);
    QString toastIcon() const { return m_toastIcon; }
    // Has no effect on how long a toast shows: ToastController listens to toastMessageChanged
    // alone.
    void setToastIcon(const QString &value);

    // True while a recording or a Rodaz run is not idle; safe on any thread.
    bool isBusy() const { return m_isBusy.load(std::memory_order_acquire); }

    // Independent of the selected LLM provider, which is why the property can use groqKeyChanged
    // as its notifier. If this ever returned another key, the notifier would have to change with
    // it.
    QString activeAPIKey() const;
    // Depends on the provider and on four keys. A new provider needs a case in the switch, and its
    // key setter has to emit activeLLMKeyChanged while that provider is selected.
    QString activeLLMKey() const;

    // A user-facing sentence when API keys cannot reach the keychain.
    QString keychainError() const { return m_keychainError; }
    QString takenShortcut() const { return m_takenShortcut; }
    void setTakenShortcut(const QString &shortcut);

    // The way for QML to raise a toast, since toastMessage and toastIcon have no WRITE.
    Q_INVOKABLE void showToast(const QString &message, const QString &icon);
    // Leaves the icon as it was. When no toast is showing it emits nothing; otherwise
    // ToastController hears of it and stops its timer.
    Q_INVOKABLE void clearToast() { setToastMessage(std::nullopt); }
    // Ends by raising a toast of its own, which replaces the text of one already showing.
    Q_INVOKABLE void resetToDefaults();

    // The length of the list before the first setAudioLevels(), with each bar at 0. The setter
    // does not hold later lists to it.
    static constexpr int kLevelBarCount = 10;

Q_SIGNALS:
    // load() emits none of the settings signals, so an observer must read the starting values from
    // the getters after connecting.
    void hasCompletedOnboardingChanged();
    void onboardingStepChanged();
    void selectedProviderChanged();
    void appModeChanged();
    void ttsEnabledChanged();
    void selectedTTSVoiceChanged();
    void groqKeyChanged();
    void elevenLabsKeyChanged();
    void selectedLLMProviderChanged();
    void openAIKeyChanged();
    void anthropicKeyChanged();
    void openRouterKeyChanged();
    void selectedOpenRouterModelChanged();
    void scriptExecutionTrustChanged();
    void modeSwitchShortcutChanged();
    void rePasteShortcutChanged();
    void shortcutChanged();
    void languageChanged();
    void silenceTimeoutChanged();
    void selectedAudioDeviceChanged();

    void rodazStateChanged();
    void recordingStateChanged();
    void liveTranscriptChanged();
    void audioLevelsChanged();
    void lastTranscriptChanged();
    void currentViewChanged();
    void settingsTabChanged();
    void toastMessageChanged();
    void toastIconChanged();
    // Marks a flip of the combined flag, not each change of state: going from recording to
    // processing leaves it true and emits nothing.
    void isBusyChanged();
    // When the key of the selected provider changes, this follows that key's own signal, so a slot
    // connected to both runs twice.
    void activeLLMKeyChanged();
    void keychainErrorChanged();
    void takenShortcutChanged();

private:
    void load();
    QString loadKey(const QString &name);
    QString readKey(const QString &name);
    void storeKey(const QString &name, const QString &value);
    void noteKeychainUnavailable(const QString &reason);
    void writeShortcut(const QString &storageKey, const KeyboardShortcutCombo &combo);
    void updateBusy();

    // QML-facing forms of the enumerated settings.
    int onboardingStepValue() const { return rawValue(m_onboardingStep); }
    void setOnboardingStepValue(int value);
    QString selectedProviderRaw() const { return rawValue(m_selectedProvider); }
    QString appModeRaw() const { return rawValue(m_appMode); }
    void setAppModeRaw(const QString &value);
    QString selectedLLMProviderRaw() const { return rawValue(m_selectedLLMProvider); }
    void setSelectedLLMProviderRaw(const QString &value);
    QString selectedOpenRouterModelRaw() const { return rawValue(m_selectedOpenRouterModel); }
    void setSelectedOpenRouterModelRaw(const QString &value);
    QString scriptExecutionTrustRaw() const { return rawValue(m_scriptExecutionTrust); }
    void setScriptExecutionTrustRaw(const QString &value);
    // Built from the combination on each read, so the signal of the combination itself is enough
    // to refresh it in QML.
    QStringList modeSwitchShortcutKeys() const { return m_modeSwitchShortcut.shownKeys(); }
    QStringList rePasteShortcutKeys() const { return m_rePasteShortcut.shownKeys(); }
    QStringList shortcutKeys() const { return m_shortcut.shownKeys(); }
    QString languageRaw() const { return rawValue(m_language); }
    void setLanguageRaw(const QString &value);
    // Gives the kind alone. Two states of the same kind that compare unequal still emit
    // rodazStateChanged, although this name stays the same.
    QString rodazStateKind() const;
    QString recordingStateName() const;
    QString currentViewName() const;
    void setCurrentViewName(const QString &value);
    QString settingsTabRaw() const { return rawValue(m_settingsTab); }
    void setSettingsTabRaw(const QString &value);
    // Turns a missing message into an empty text, so QML cannot tell the two apart here;
    // ToastController's showing property can.
    QString toastMessageText() const { return m_toastMessage.value_or(QString()); }

    // Both pointers are borrowed and never deleted here. load() already uses the settings during
    // construction, so they have to be valid from the start.
    QSettings *m_settings;
    SecretStore *m_secrets;

    // The start values given to the settings below match the fallbacks in load(), which overwrites
    // them before the constructor ends. To change a default, change it in load() and keep this
    // copy in step.
    bool m_hasCompletedOnboarding = false;
    OnboardingStep m_onboardingStep = OnboardingStep::welcome;
    STTProvider m_selectedProvider = STTProvider::rez;
    AppMode m_appMode = AppMode::dictation;
    bool m_ttsEnabled = true;
    QString m_selectedTTSVoice;
    QString m_groqKey;
    QString m_elevenLabsKey;
    LLMProvider m_selectedLLMProvider = LLMProvider::groq;
    QString m_openAIKey;
    QString m_anthropicKey;
    QString m_openRouterKey;
    OpenRouterModel m_selectedOpenRouterModel = OpenRouterModel::claudeOpus47;
    ScriptExecutionTrust m_scriptExecutionTrust = ScriptExecutionTrust::alwaysConfirm;
    KeyboardShortcutCombo m_modeSwitchShortcut;
    KeyboardShortcutCombo m_rePasteShortcut;
    KeyboardShortcutCombo m_shortcut;
    TranscriptionLanguage m_language = TranscriptionLanguage::hindi;
    // The same number as kSilenceDefault in the source file, which load() and resetToDefaults()
    // use.
    double m_silenceTimeout = 30;
    QString m_selectedAudioDevice;

    // This and m_recordingState are the inputs of updateBusy(). Code that assigns either one has
    // to call it afterwards, or isBusy() goes stale.
    RodazExecutionState m_rodazState;
    RecordingState m_recordingState = RecordingState::idle;
    QString m_liveTranscript;
    QList<double> m_audioLevels;
    QString m_lastTranscript;
    // The view and the settings tab are not saved, so each start begins with these two. The class
    // does not itself switch to the onboarding view when onboarding is unfinished.
    AppView m_currentView = AppView::recorder;
    SettingsTab m_settingsTab = SettingsTab::model;
    std::optional<QString> m_toastMessage;
    QString m_toastIcon;
    // A cached result, atomic because other threads read it. They must not work it out from the
    // two states instead, as those are plain members of the main thread.
    std::atomic<bool> m_isBusy{false};

    bool m_keychainAvailable = true;
    QString m_keychainError;
    QString m_takenShortcut;
};
