#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class AppState;
class ApiKeyTestState;
class ShortcutRecorder;
class VocraTTSService;
class VoiceCatalogService;

Q_MOC_INCLUDE("Models/AppState.h")
Q_MOC_INCLUDE("Views/Settings/ApiKeyTestState.h")
Q_MOC_INCLUDE("Views/Settings/ShortcutRecorder.h")
Q_MOC_INCLUDE("Services/AI/VoiceCatalogService.h")

// The Rodaz tab's editing state: model provider and keys (with key tests),
// the OpenRouter model, trust, voice feedback with the ElevenLabs key and the
// voice, and the mode-switch shortcut. Choices are written to AppState as they
// are made; the three model-provider keys are saved on focus loss, Return,
// "Done" and when the page goes away, the ElevenLabs key as it is typed;
// every key field shows its stored key masked, and a field that still shows
// it stores nothing.
class RodazSettingsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AppState *state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(QString activeSection READ activeSection WRITE setActiveSection NOTIFY activeSectionChanged)
    Q_PROPERTY(QString editLLMProvider READ editLLMProvider WRITE setEditLLMProvider NOTIFY editLLMProviderChanged)
    Q_PROPERTY(QString editOpenAIKey READ editOpenAIKey WRITE setEditOpenAIKey NOTIFY keyFieldsChanged)
    Q_PROPERTY(QString editAnthropicKey READ editAnthropicKey WRITE setEditAnthropicKey NOTIFY keyFieldsChanged)
    Q_PROPERTY(QString editOpenRouterKey READ editOpenRouterKey WRITE setEditOpenRouterKey NOTIFY keyFieldsChanged)
    Q_PROPERTY(QString keyErrorProvider READ keyErrorProvider NOTIFY keyErrorChanged)
    Q_PROPERTY(QString keyError READ keyError NOTIFY keyErrorChanged)
    Q_PROPERTY(QString editOpenRouterModel READ editOpenRouterModel WRITE setEditOpenRouterModel NOTIFY editOpenRouterModelChanged)
    Q_PROPERTY(QString editTrustMode READ editTrustMode WRITE setEditTrustMode NOTIFY editTrustModeChanged)
    Q_PROPERTY(QString editTTSVoice READ editTTSVoice WRITE setEditTTSVoice NOTIFY editTTSVoiceChanged)
    Q_PROPERTY(bool editTTSEnabled READ editTTSEnabled WRITE setEditTTSEnabled NOTIFY editTTSEnabledChanged)
    Q_PROPERTY(QString editElevenLabsKey READ editElevenLabsKey WRITE setEditElevenLabsKey NOTIFY editElevenLabsKeyChanged)
    Q_PROPERTY(QString elevenLabsKeyError READ elevenLabsKeyError NOTIFY keyErrorChanged)
    Q_PROPERTY(QString previewError READ previewError NOTIFY previewChanged)
    Q_PROPERTY(QString previewingVoice READ previewingVoice NOTIFY previewChanged)
    // What the sample of previewingVoice is doing: "loading" (the speech is
    // fetched), "playing", or "" when no sample runs.
    Q_PROPERTY(QString previewPhase READ previewPhase NOTIFY previewChanged)
    // The error row: the last failed sample, else the voice list's error.
    Q_PROPERTY(QString voiceErrorText READ voiceErrorText NOTIFY voiceErrorTextChanged)
    Q_PROPERTY(VoiceCatalogService *catalog READ catalog NOTIFY servicesChanged)
    Q_PROPERTY(ApiKeyTestState *keyTest READ keyTest CONSTANT)
    Q_PROPERTY(ShortcutRecorder *modeShortcut READ modeShortcut CONSTANT)
    Q_PROPERTY(QVariantList providers READ providers CONSTANT)
    Q_PROPERTY(QVariantList openRouterModels READ openRouterModels CONSTANT)
    Q_PROPERTY(QVariantList trustModes READ trustModes CONSTANT)

public:
    static constexpr int kVoiceReloadDelayMs = 500;

    explicit RodazSettingsModel(QObject *parent = nullptr);
    ~RodazSettingsModel() override;

    AppState *state() const { return m_state; }
    void setState(AppState *state);

    QString activeSection() const { return m_activeSection; }
    void setActiveSection(const QString &section);
    QString editLLMProvider() const { return m_editLLMProvider; }
    void setEditLLMProvider(const QString &raw);
    QString editOpenAIKey() const { return m_editOpenAIKey; }
    void setEditOpenAIKey(const QString &text);
    QString editAnthropicKey() const { return m_editAnthropicKey; }
    void setEditAnthropicKey(const QString &text);
    QString editOpenRouterKey() const { return m_editOpenRouterKey; }
    void setEditOpenRouterKey(const QString &text);
    QString keyErrorProvider() const { return m_keyErrorProvider; }
    QString keyError() const { return m_keyError; }
    QString editOpenRouterModel() const { return m_editOpenRouterModel; }
    void setEditOpenRouterModel(const QString &raw);
    QString editTrustMode() const { return m_editTrustMode; }
    void setEditTrustMode(const QString &raw);
    QString editTTSVoice() const { return m_editTTSVoice; }
    void setEditTTSVoice(const QString &id);
    bool editTTSEnabled() const { return m_editTTSEnabled; }
    void setEditTTSEnabled(bool value);
    QString editElevenLabsKey() const { return m_editElevenLabsKey; }
    void setEditElevenLabsKey(const QString &text);
    QString elevenLabsKeyError() const { return m_elevenLabsKeyError; }
    QString previewError() const { return m_previewError; }
    QString previewingVoice() const { return m_previewingVoice; }
    QString previewPhase() const { return m_previewPhase; }
    QString voiceErrorText() const;
    VoiceCatalogService *catalog() const { return m_catalog; }
    ApiKeyTestState *keyTest() const { return m_keyTest; }
    ShortcutRecorder *modeShortcut() const { return m_modeShortcut; }
    static QVariantList providers();
    static QVariantList openRouterModels();
    static QVariantList trustModes();

    // The stored settings into the edit fields (the page coming on screen),
    // then the voice list (without force).
    Q_INVOKABLE void loadCurrentValues();
    // Stores the three model-provider keys that were typed (masked fields are
    // skipped); a key that cannot be cleaned is not stored and its message
    // shows under its field.
    Q_INVOKABLE void saveKeys();
    // saveKeys(), then back to the record screen.
    Q_INVOKABLE void done();
    // The page goes away: typed keys are saved as "Done" saves them, and a
    // mode-switch capture is stopped.
    Q_INVOKABLE void leave();
    Q_INVOKABLE void testKey(const QString &provider);
    Q_INVOKABLE void previewVoice(const QString &voiceId, const QString &voiceName);
    Q_INVOKABLE void reloadVoices();
    // Back to the Model tab (the Groq note).
    Q_INVOKABLE void showModelTab();

    // Where the voices and the spoken samples come from; by default the
    // application's (see SettingsServices).
    void setServices(VoiceCatalogService *catalog, VocraTTSService *speech);
    void setVoiceReloadDelay(int ms) { m_reloadTimer.setInterval(ms); }

    static constexpr char kPreviewSentence[] = "Hey, I'm ready to help!";

    // An error of the voice service in the words of this page: a missing key
    // is entered in the field right above the list.
    static QString errorForThisPage(const QString &error);

Q_SIGNALS:
    void stateChanged();
    void activeSectionChanged();
    void editLLMProviderChanged();
    void keyFieldsChanged();
    void keyErrorChanged();
    void editOpenRouterModelChanged();
    void editTrustModeChanged();
    void editTTSVoiceChanged();
    void editTTSEnabledChanged();
    void editElevenLabsKeyChanged();
    void previewChanged();
    void voiceErrorTextChanged();
    void servicesChanged();

private:
    void requestVoiceReload();
    void onCatalogLoadingChanged();
    void setKeyError(const QString &provider, const QString &message);
    void setPreview(const QString &voiceId, const QString &phase);
    void clearPreviewError();
    void followPlayback(quint64 generation);
    QString *keyField(const QString &provider);

    QPointer<AppState> m_state;
    QString m_activeSection = QStringLiteral("provider");
    QString m_editLLMProvider = QStringLiteral("groq");
    QString m_editOpenAIKey;
    QString m_editAnthropicKey;
    QString m_editOpenRouterKey;
    QString m_keyErrorProvider;
    QString m_keyError;
    QString m_editOpenRouterModel;
    QString m_editTrustMode = QStringLiteral("alwaysConfirm");
    QString m_editTTSVoice = QStringLiteral("EXAVITQu4vr4xnSDxMaL");
    bool m_editTTSEnabled = true;
    QString m_editElevenLabsKey;
    QString m_elevenLabsKeyError;
    QString m_previewError;
    QString m_previewingVoice;
    QString m_previewPhase;
    // Only the newest sample moves the phase; older ones still report errors.
    quint64 m_previewGeneration = 0;
    QMetaObject::Connection m_previewPlayback;
    bool m_loaded = false;

    QPointer<VoiceCatalogService> m_catalog;
    QPointer<VocraTTSService> m_speech;
    QMetaObject::Connection m_catalogLoading;
    QMetaObject::Connection m_catalogError;
    QTimer m_reloadTimer;
    bool m_reloadPending = false;

    ApiKeyTestState *m_keyTest;
    ShortcutRecorder *m_modeShortcut;
};
