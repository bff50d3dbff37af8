/*
 * Keeps an edit copy of the settings that QML binds to, and moves values between it and AppState.
 * Each setter drops an unchanged value and emits its signal; choices then go straight to AppState,
 * while the three model-provider keys wait as text for saveKeys(). loadCurrentValues() runs the
 * other way and has to come before leave() may save. An ElevenLabs key edit starts m_reloadTimer,
 * which ends in a forced catalogue load, or in m_reloadPending while one is running. Voice samples
 * run from previewVoice() to followPlayback(), tied together by m_previewGeneration.
 */
#include "Views/Settings/RodazSettingsModel.h"

#include "Core/ApiKeyCleaning.h"
#include "Models/AppState.h"
#include "Platform/SpeechOutput.h"
#include "Services/AI/ElevenLabsAccount.h"
#include "Services/AI/VocraTTSService.h"
#include "Services/AI/VoiceCatalogService.h"
#include "Views/Settings/ApiKeyTestState.h"
#include "Views/Settings/KeyMasking.h"
#include "Views/Settings/SettingsServices.h"
#include "Views/Settings/ShortcutRecorder.h"


namespace {

// The ids setActiveSection() accepts. The initial value of m_activeSection has to be one of them.
const QStringList kSections = {QStringLiteral("provider"), QStringLiteral("trust"), QStringLiteral("voice"),
                               QStringLiteral("shortcut")};

} // namespace

RodazSettingsModel::RodazSettingsModel(QObject *parent)
    : QObject(parent)
    , m_editOpenRouterModel(rawValue(OpenRouterModel::claudeSonnet46))
    , m_keyTest(new ApiKeyTestState(this))
    , m_modeShortcut(new ShortcutRecorder(this))
{
    // The recorder is set up before any state reaches it. With storeOnAccept an accepted shortcut
    // goes to AppState at once, so saveKeys() and done() have nothing to do for it.
    m_modeShortcut->setSlot(ShortcutRecorder::Slot::ModeSwitch);
    m_modeShortcut->setRules(ShortcutRecorder::Rules::ModeSwitchPage);
    m_modeShortcut->setStoreOnAccept(true);
    m_reloadTimer.setSingleShot(true);
    m_reloadTimer.setInterval(kVoiceReloadDelayMs);
    connect(&m_reloadTimer, &QTimer::timeout, this, &RodazSettingsModel::requestVoiceReload);
    // Takes whatever is installed at this moment. Services installed later reach this object only
    // through another setServices() call.
    setServices(SettingsServices::voiceCatalog(), SettingsServices::speech());
}

RodazSettingsModel::~RodazSettingsModel() = default;

void RodazSettingsModel::setState(AppState *state)
{
    if (m_state == state)
        return;
    // Only the pointer changes here; the edit fields keep their values until loadCurrentValues()
    // is called. The recorder gets the same state because it reads and stores its shortcut there
    // by itself.
    m_state = state;
    m_modeShortcut->setState(state);
    Q_EMIT stateChanged();
}

void RodazSettingsModel::setServices(VoiceCatalogService *catalog, VocraTTSService *speech)
{
    // The old catalogue's connections go first, otherwise it would keep triggering reloads and
    // error updates after being replaced. Either argument may be null: without a catalogue there
    // is no voice list error, and without speech previewVoice() reports an error.
    disconnect(m_catalogLoading);
    disconnect(m_catalogError);
    m_catalog = catalog;
    m_speech = speech;
    if (catalog) {
        m_catalogLoading = connect(catalog, &VoiceCatalogService::isLoadingChanged, this,
                                   &RodazSettingsModel::onCatalogLoadingChanged);
        m_catalogError = connect(catalog, &VoiceCatalogService::loadErrorChanged, this,
                                 &RodazSettingsModel::voiceErrorTextChanged);
    }
    Q_EMIT servicesChanged();
    Q_EMIT voiceErrorTextChanged();
}

void RodazSettingsModel::setActiveSection(const QString &section)
{
    // An unknown id is ignored without a signal, so the page stays on its current section.
    if (m_activeSection == section || !kSections.contains(section))
        return;
    m_activeSection = section;
    Q_EMIT activeSectionChanged();
}

// --- write-through choices ----------------------------------------------------------

void RodazSettingsModel::setEditLLMProvider(const QString &raw)
{
    // Text that matches no provider yields an empty optional and changes neither the field nor
    // AppState. The second test compares with the edit field, not with AppState, so the two need
    // to be brought in line by loadCurrentValues() first.
    const auto provider = fromRawValue<LLMProvider>(raw);
    if (!provider || m_editLLMProvider == raw)
        return;
    m_editLLMProvider = raw;
    Q_EMIT editLLMProviderChanged();
    if (m_state)
        m_state->setSelectedLLMProvider(*provider);
}

void RodazSettingsModel::setEditOpenRouterModel(const QString &raw)
{
    // Follows the same order as the provider: parse, compare, update the field, signal, then write
    // the enum value rather than the text.
    const auto model = fromRawValue<OpenRouterModel>(raw);
    if (!model || m_editOpenRouterModel == raw)
        return;
    m_editOpenRouterModel = raw;
    Q_EMIT editOpenRouterModelChanged();
    if (m_state)
        m_state->setSelectedOpenRouterModel(*model);
}

void RodazSettingsModel::setEditTrustMode(const QString &raw)
{
    const auto trust = fromRawValue<ScriptExecutionTrust>(raw);
    if (!trust || m_editTrustMode == raw)
        return;
    m_editTrustMode = raw;
    Q_EMIT editTrustModeChanged();
    if (m_state)
        m_state->setScriptExecutionTrust(*trust);
}

void RodazSettingsModel::setEditTTSVoice(const QString &id)
{
    // Voice ids are not an enum, so there is no parsing step and any text is accepted as it comes.
    if (m_editTTSVoice == id)
        return;
    m_editTTSVoice = id;
    Q_EMIT editTTSVoiceChanged();
    if (m_state)
        m_state->setSelectedTTSVoice(id);
}

void RodazSettingsModel::setEditTTSEnabled(bool value)
{
    if (m_editTTSEnabled == value)
        return;
    m_editTTSEnabled = value;
    Q_EMIT editTTSEnabledChanged();
    if (m_state)
        m_state->setTtsEnabled(value);
}

void RodazSettingsModel::setEditElevenLabsKey(const QString &text)
{
    if (m_editElevenLabsKey == text)
        return;
    m_editElevenLabsKey = text;
    Q_EMIT editElevenLabsKeyChanged();
    // The field still shows the stored key (or the user typed after its
    // dots): nothing new to store.
    const CleanedApiKey cleaned = KeyMasking::isMasked(text) ? CleanedApiKey{} : cleanApiKey(text);
    // Shares keyErrorChanged() with the provider keys but has its own text, so saveKeys() never
    // overwrites it.
    const QString error = cleaned.error;
    if (m_elevenLabsKeyError != error) {
        m_elevenLabsKeyError = error;
        Q_EMIT keyErrorChanged();
    }
    // The mask is tested again because a masked text without an error would otherwise be stored in
    // place of the real key.
    if (!error.isEmpty() || !m_state || KeyMasking::isMasked(text))
        return;
    // Each accepted edit restarts the single-shot timer below. With the default 500 ms, keystrokes
    // at 0, 200 and 400 ms give one timeout, at 900 ms.
    m_state->setElevenLabsKey(cleaned.key);
    // Typing changes the key at every keystroke: the list is fetched once the
    // typing pauses, so it is never left loaded for a partial key.
    m_reloadTimer.start();
    // Errors of the old key are no longer the state of things.
    clearPreviewError();
    // Emitted even if there was no preview error to clear: the running timer now makes
    // voiceErrorText() hide the catalogue's error.
    Q_EMIT voiceErrorTextChanged();
}

void RodazSettingsModel::requestVoiceReload()
{
    if (!m_catalog)
        return;
    // Loads never overlap. One flag is enough however many requests arrive meanwhile, since a
    // single forced load afterwards answers them all.
    if (m_catalog->isLoading()) {
        m_reloadPending = true; // fetched again when the running load ends
        return;
    }
    m_reloadPending = false;
    m_catalog->load(true);
    // Neither the timer nor the pending flag hides the catalogue's error any longer, so the text
    // has to be read again.
    Q_EMIT voiceErrorTextChanged();
}

void RodazSettingsModel::onCatalogLoadingChanged()
{
    // Runs when a load starts as well as when it ends; only an end with a request waiting matters.
    // While the timer is active the flag is left alone: if the load ends at 400 ms and typing has
    // moved the timeout to 800 ms, the timeout does the one load.
    if (m_catalog && !m_catalog->isLoading() && m_reloadPending && !m_reloadTimer.isActive()) {
        // Cleared before load(), so that a loading change emitted from inside it finds nothing
        // pending and cannot start another load.
        m_reloadPending = false;
        m_catalog->load(true);
        Q_EMIT voiceErrorTextChanged();
    }
}

void RodazSettingsModel::reloadVoices()
{
    // An explicit reload takes the place of the delayed one; with the timer left running, the list
    // would be fetched a second time.
    m_reloadTimer.stop();
    requestVoiceReload();
}

// --- keys ---------------------------------------------------------------------------

void RodazSettingsModel::setEditOpenAIKey(const QString &text)
{
    if (m_editOpenAIKey == text)
        return;
    // Only held as typed. Cleaning, error messages and storing are left to saveKeys(), so a
    // half-typed key never reaches AppState from here.
    m_editOpenAIKey = text;
    Q_EMIT keyFieldsChanged();
}

void RodazSettingsModel::setEditAnthropicKey(const QString &text)
{
    if (m_editAnthropicKey == text)
        return;
    m_editAnthropicKey = text;
    Q_EMIT keyFieldsChanged();
}

void RodazSettingsModel::setEditOpenRouterKey(const QString &text)
{
    if (m_editOpenRouterKey == text)
        return;
    m_editOpenRouterKey = text;
    Q_EMIT keyFieldsChanged();
}

void RodazSettingsModel::setKeyError(const QString &provider, const QString &message)
{
    // The three provider keys share one provider and message pair, so one error shows at a time.
    // Two empty strings clear it.
    if (m_keyErrorProvider == provider && m_keyError == message)
        return;
    m_keyErrorProvider = provider;
    m_keyError = message;
    Q_EMIT keyErrorChanged();
}

void RodazSettingsModel::saveKeys()
{
    if (!m_state)
        return;
    // Pairs each edit field with its AppState setter. The text is a reference to the member, so
    // the table is only good inside this call.
    struct Field {
        LLMProvider provider;
        const QString &text;
        void (AppState::*store)(const QString &);
    };
    const Field fields[] = {
        {LLMProvider::openai, m_editOpenAIKey, &AppState::setOpenAIKey},
        {LLMProvider::anthropic, m_editAnthropicKey, &AppState::setAnthropicKey},
        {LLMProvider::openrouter, m_editOpenRouterKey, &AppState::setOpenRouterKey},
    };
    QString errorProvider;
    QString error;
    // A refused key does not stop the others. If the OpenAI and OpenRouter keys both fail, the
    // Anthropic key is still stored and only the OpenAI message is kept, as the first in table
    // order.
    for (const Field &field : fields) {
        // A masked field does not hold the real key; storing its text would overwrite that key
        // with the mask.
        if (KeyMasking::isMasked(field.text))
            continue;
        const CleanedApiKey cleaned = cleanApiKey(field.text);
        if (!cleaned.error.isEmpty()) {
            if (error.isEmpty()) {
                errorProvider = rawValue(field.provider);
                error = cleaned.error;
            }
            continue;
        }
        (m_state->*field.store)(cleaned.key);
    }
    // With no refusal both strings are still empty, which removes the message of an earlier save.
    setKeyError(errorProvider, error);
}

void RodazSettingsModel::done()
{
    // Saving comes before the view change. A refused key is reported only through keyError, so the
    // view changes either way.
    saveKeys();
    if (m_state)
        m_state->setCurrentView(AppView::recorder);
}

void RodazSettingsModel::leave()
{
    // Before the first load the key fields are empty instead of masked copies, so saving them
    // could replace stored keys. The capture is stopped in both cases.
    if (m_loaded)
        saveKeys();
    m_modeShortcut->stop();
}

void RodazSettingsModel::testKey(const QString &provider)
{
    const auto p = fromRawValue<LLMProvider>(provider);
    if (!p || !m_state)
        return;
    // The test gets the field's text together with the stored key, because a masked field does not
    // contain the key itself. There is no default branch, so compiler warnings can point out a
    // provider that is not listed.
    switch (*p) {
    // Groq has no key field in this model, so its stored key stands in for the typed text too.
    case LLMProvider::groq: m_keyTest->test(*p, m_state->groqKey(), m_state->groqKey()); break;
    case LLMProvider::openai: m_keyTest->test(*p, m_editOpenAIKey, m_state->openAIKey()); break;
    case LLMProvider::anthropic: m_keyTest->test(*p, m_editAnthropicKey, m_state->anthropicKey()); break;
    case LLMProvider::openrouter: m_keyTest->test(*p, m_editOpenRouterKey, m_state->openRouterKey()); break;
    }
}

// --- loading --------------------------------------------------------------------------

void RodazSettingsModel::loadCurrentValues()
{
    if (!m_state)
        return;
    // The choices go through their setters, which signal only real changes; a changed one is
    // written back to AppState with the value just read from it.
    setEditLLMProvider(rawValue(m_state->selectedLLMProvider()));
    // Assigned directly so that one signal covers all three fields. Text typed but not yet saved
    // is replaced by the mask.
    m_editOpenAIKey = KeyMasking::maskKey(m_state->openAIKey());
    m_editAnthropicKey = KeyMasking::maskKey(m_state->anthropicKey());
    m_editOpenRouterKey = KeyMasking::maskKey(m_state->openRouterKey());
    Q_EMIT keyFieldsChanged();
    setEditOpenRouterModel(rawValue(m_state->selectedOpenRouterModel()));
    setEditTrustMode(rawValue(m_state->scriptExecutionTrust()));
    setEditTTSVoice(m_state->selectedTTSVoice());
    setEditTTSEnabled(m_state->ttsEnabled());
    // The stored key masked, like every key field: loading it stores
    // nothing and asks for no reload of its own.
    const QString maskedVoiceKey = KeyMasking::maskKey(m_state->elevenLabsKey());
    if (m_editElevenLabsKey != maskedVoiceKey) {
        m_editElevenLabsKey = maskedVoiceKey;
        Q_EMIT editElevenLabsKeyChanged();
    }
    m_modeShortcut->clearPending();
    // From here on leave() may save, as each provider key field now holds a masked key or newer
    // typing.
    m_loaded = true;
    if (m_catalog)
        m_catalog->load(false);
}

// --- voices ---------------------------------------------------------------------------

QString RodazSettingsModel::voiceErrorText() const
{
    // A failed sample takes precedence, even while a reload is waiting.
    if (!m_previewError.isEmpty())
        return m_previewError;
    // A new key is on its way to the catalogue: the old key's error is moot.
    if (!m_catalog || m_reloadTimer.isActive() || m_reloadPending)
        return QString();
    return errorForThisPage(m_catalog->loadError().value_or(QString()));
}

QString RodazSettingsModel::errorForThisPage(const QString &error)
{
    // Compares the whole text with the function that supplies it, so rewording the message there
    // keeps this match working. Other errors pass through unchanged.
    if (error == ElevenLabsAccount::missingKeyText())
        return tr("Add your ElevenLabs API key in the field above.");
    return error;
}

void RodazSettingsModel::setPreview(const QString &voiceId, const QString &phase)
{
    // Voice and phase change as a pair under one signal, so QML never sees a new voice with the
    // old phase.
    if (m_previewingVoice == voiceId && m_previewPhase == phase)
        return;
    m_previewingVoice = voiceId;
    m_previewPhase = phase;
    Q_EMIT previewChanged();
}

void RodazSettingsModel::clearPreviewError()
{
    if (m_previewError.isEmpty())
        return;
    m_previewError.clear();
    // The text is read by two properties, previewError and voiceErrorText, and each has its own
    // signal.
    Q_EMIT previewChanged();
    Q_EMIT voiceErrorTextChanged();
}

void RodazSettingsModel::previewVoice(const QString &voiceId, const QString &voiceName)
{
    clearPreviewError();
    // The end of the previous sample is no longer followed, and the new number makes its callbacks
    // outdated. If sample 1 answers after sample 2 has started, 1 differs from 2 and the phase
    // stays with sample 2.
    disconnect(m_previewPlayback);
    const quint64 generation = ++m_previewGeneration;
    // Set before speak(), so a callback that runs immediately moves on from "loading" instead of
    // being overwritten by it.
    setPreview(voiceId, QStringLiteral("loading"));
    if (!m_speech) {
        setPreview(QString(), QString());
        // The two-argument arg() fills both places in one pass, so a "%2" inside the voice name is
        // not taken for a placeholder.
        m_previewError = QStringLiteral("%1: %2").arg(voiceName, tr("Voice output is not available"));
        Q_EMIT previewChanged();
        Q_EMIT voiceErrorTextChanged();
        return;
    }
    // The speech service may hold the callback longer than this object lives, so it captures a
    // guarded pointer and not a bare this.
    QPointer<RodazSettingsModel> self(this);
    m_speech->speak(QString::fromLatin1(kPreviewSentence), voiceId,
                    [self, voiceName, generation](const std::optional<QString> &error) {
                        if (!self)
                            return;
                        if (error) {
                            self->m_previewError = QStringLiteral("%1: %2").arg(voiceName, errorForThisPage(*error));
                            Q_EMIT self->previewChanged();
                            Q_EMIT self->voiceErrorTextChanged();
                        }
                        if (generation != self->m_previewGeneration)
                            return; // a newer sample owns the phase
                        if (error)
                            self->setPreview(QString(), QString());
                        else
                            self->followPlayback(generation);
                    });
}

// The sample plays: "playing" until it ends or a newer phrase replaces it.
void RodazSettingsModel::followPlayback(quint64 generation)
{
    // With nothing playing there is no end to wait for, so the sample counts as over at once.
    SpeechPlayback *playback = m_speech ? m_speech->currentPlayback() : nullptr;
    if (!playback) {
        setPreview(QString(), QString());
        return;
    }
    setPreview(m_previewingVoice, QStringLiteral("playing"));
    // May run twice for one playback, on finished() and again on destruction. The second run finds
    // voice and phase already empty, and setPreview() then emits nothing. The generation test
    // keeps an older playback's end from resetting a newer sample's phase.
    auto ended = [this, generation] {
        disconnect(m_previewPlayback);
        if (generation == m_previewGeneration)
            setPreview(QString(), QString());
    };
    m_previewPlayback = connect(playback, &SpeechPlayback::finished, this, ended);
    // A playback stopped for a newer phrase ends without finished().
    connect(playback, &QObject::destroyed, this, ended);
}

void RodazSettingsModel::showModelTab()
{
    if (m_state)
        m_state->setSettingsTab(SettingsTab::model);
}

// --- tables for the page --------------------------------------------------------------

QVariantList RodazSettingsModel::providers()
{
    // Built from the enum, so a new case appears without an edit here. The ids are raw values, the
    // form that setEditLLMProvider() and testKey() parse back.
    QVariantList list;
    for (const LLMProvider provider : allCases<LLMProvider>()) {
        list.append(QVariantMap{{QStringLiteral("id"), rawValue(provider)},
                                {QStringLiteral("name"), description(provider)},
                                {QStringLiteral("defaultModel"), defaultModel(provider)},
                                {QStringLiteral("consoleURL"), consoleURL(provider)}});
    }
    return list;
}

QVariantList RodazSettingsModel::openRouterModels()
{
    // The id is what setEditOpenRouterModel() expects; the name is only for display.
    QVariantList list;
    for (const OpenRouterModel model : allCases<OpenRouterModel>()) {
        list.append(QVariantMap{{QStringLiteral("id"), rawValue(model)}, {QStringLiteral("name"), displayName(model)}});
    }
    return list;
}

QVariantList RodazSettingsModel::trustModes()
{
    // Title and subtitle are display text; the id goes back through setEditTrustMode().
    QVariantList list;
    for (const ScriptExecutionTrust trust : allCases<ScriptExecutionTrust>()) {
        list.append(QVariantMap{{QStringLiteral("id"), rawValue(trust)},
                                {QStringLiteral("title"), description(trust)},
                                {QStringLiteral("subtitle"), subtitle(trust)}});
    }
    return list;
}
