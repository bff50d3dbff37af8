/*
 * Keeps settings and live state in memory, writes settings through QSettings, hands API keys to
 * storeKey() and tells observers what changed. The constructor fills the members through load()
 * without a signal; after that a setter compares, assigns, signals and, for a persisted value,
 * writes. Values from QML for the enumerated settings first pass through a parsing setter, which
 * calls the typed one when the value is known. The recording and Rodaz states together feed one
 * derived busy flag, and the active key is looked up from the stored keys on each read.
 */
#include "Models/AppState.h"

#include "Core/TextEquality.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cmath>

namespace {

// Storage keys of the settings file. API keys are keychain items named as
// their property and never appear here (apart from the one-time move).
namespace Key {
// These strings are the on-disk names: renaming one makes load() miss the saved value and use the
// default. Two differ from their property: pttShortcut holds shortcut, and audioDevice holds
// selectedAudioDevice.
constexpr auto hasCompletedOnboarding = "hasCompletedOnboarding";
constexpr auto onboardingStep = "onboardingStep";
constexpr auto selectedProvider = "selectedProvider";
constexpr auto appMode = "appMode";
constexpr auto ttsEnabled = "ttsEnabled";
constexpr auto selectedTTSVoice = "selectedTTSVoice";
constexpr auto selectedLLMProvider = "selectedLLMProvider";
constexpr auto selectedOpenRouterModel = "selectedOpenRouterModel";
constexpr auto scriptExecutionTrust = "scriptExecutionTrust";
constexpr auto modeSwitchShortcut = "modeSwitchShortcut";
constexpr auto rePasteShortcut = "rePasteShortcut";
constexpr auto pttShortcut = "pttShortcut";
constexpr auto language = "language";
constexpr auto silenceTimeout = "silenceTimeout";
constexpr auto audioDevice = "audioDevice";

constexpr auto groqKey = "groqKey";
constexpr auto elevenLabsKey = "elevenLabsKey";
constexpr auto openAIKey = "openAIKey";
constexpr auto anthropicKey = "anthropicKey";
constexpr auto openRouterKey = "openRouterKey";
} // namespace Key

const QString kDefaultVoice = QStringLiteral("EXAVITQu4vr4xnSDxMaL");
// Used both by load() for a missing entry and by resetToDefaults(), so the two agree.
constexpr double kSilenceDefault = 30;
constexpr double kSilenceMin = 5;
constexpr double kSilenceMax = 60;

QString str(const char *key) { return QString::fromLatin1(key); }

// A stored Boolean as the settings file holds it: a real bool, or the text
// "true"/"false" the INI format turns it into. Anything else is no Boolean.
std::optional<bool> storedBool(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        // The match is exact and case-sensitive: "True" or "1" gives no value, and load() then
        // uses its own default.
        if (text == QLatin1String("true"))
            return true;
        if (text == QLatin1String("false"))
            return false;
    }
    return std::nullopt;
}

// 0 gives the default; other values are pulled into the range.
double clamped(double value, double low, double high, double fallback)
{
    if (value == 0 || std::isnan(value))
        return fallback;
    return std::clamp(value, low, high);
}

// Falls back in two cases: there is no entry, or its bytes do not parse as a combination. A parsed
// one is passed through masked() instead of being used as read.
KeyboardShortcutCombo loadShortcut(const QVariant &stored, const KeyboardShortcutCombo &fallback)
{
    if (!stored.isValid())
        return fallback;
    const auto combo = KeyboardShortcutCombo::fromJson(stored.toByteArray());
    return combo ? combo->masked() : fallback;
}

// The length check comes first so that one index is valid in both lists. One NaN bar makes even
// two copies of the same list differ, and setAudioLevels() then signals.
bool sameLevels(const QList<double> &a, const QList<double> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (!(a[i] == b[i])) // a bar that is not a number never compares equal
            return false;
    }
    return true;
}

} // namespace

// Sets the members that have no start value in the class. The voice and the audio device need
// their defaults before load() runs, because load() replaces them only when the file has an entry.
AppState::AppState(QSettings *settings, SecretStore *secrets, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_secrets(secrets)
    , m_selectedTTSVoice(kDefaultVoice)
    , m_modeSwitchShortcut(KeyboardShortcutCombo::modeSwitchDefault())
    , m_rePasteShortcut(KeyboardShortcutCombo::rePasteDefault())
    , m_shortcut(KeyboardShortcutCombo::defaultCombo())
    , m_selectedAudioDevice(QStringLiteral("default"))
    , m_audioLevels(kLevelBarCount, 0.0)
    , m_toastIcon(QStringLiteral("checkmark.circle.fill"))
{
    // Nobody can be connected yet, so load() assigns the members directly. Going through the
    // setters would also write every value straight back.
    load();
}

AppState::~AppState() = default;

std::unique_ptr<QSettings> AppState::openUserSettings()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Orvel/Orvel.conf");
    // Nothing is written through this object until the file exists and its permissions are set
    // below.
    auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    // Create the file before the first write so that every later rewrite
    // keeps its owner-only permissions.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Opening for writing alone truncates a file, so an existing one must not be opened here or
    // its settings would be lost.
    if (!file.exists() && file.open(QIODevice::WriteOnly))
        file.close();
    // Runs on each call, so a file that already existed with wider permissions is narrowed as
    // well.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return settings;
}

// --- loading -------------------------------------------------------------------

void AppState::load()
{
    QSettings &s = *m_settings;

    // A missing entry reads as false, so a first run counts as not onboarded. The INI text "false"
    // also converts to false.
    m_hasCompletedOnboarding = s.value(str(Key::hasCompletedOnboarding)).toBool();
    // An entry that is missing or not a number becomes 0 before the lookup. A number that matches
    // no step gives welcome.
    m_onboardingStep = onboardingStepFromRawValue(s.value(str(Key::onboardingStep)).toInt())
                           .value_or(OnboardingStep::welcome);
    // Does not depend on the stored entry; setSelectedProvider() likewise writes one fixed name.
    m_selectedProvider = STTProvider::rez;
    // Text that fromRawValue() cannot match becomes the default, so an unknown name in the file
    // cannot leave the mode undefined. The other enumerated settings read as text below work the
    // same way.
    m_appMode = fromRawValue<AppMode>(s.value(str(Key::appMode)).toString()).value_or(AppMode::dictation);
    // The default is true, so plain toBool() would not do: it reads a missing entry as false and
    // would turn the setting off on a first run.
    m_ttsEnabled = storedBool(s.value(str(Key::ttsEnabled))).value_or(true);
    // contains() tells a missing entry, which keeps the constructor's default, from a saved empty
    // text, which replaces it. The audio device below follows the same rule.
    if (s.contains(str(Key::selectedTTSVoice)))
        m_selectedTTSVoice = s.value(str(Key::selectedTTSVoice)).toString();
    m_selectedLLMProvider = fromRawValue<LLMProvider>(s.value(str(Key::selectedLLMProvider)).toString())
                                .value_or(LLMProvider::groq);
    m_selectedOpenRouterModel =
        fromRawValue<OpenRouterModel>(s.value(str(Key::selectedOpenRouterModel)).toString())
            .value_or(OpenRouterModel::claudeOpus47);
    m_scriptExecutionTrust =
        fromRawValue<ScriptExecutionTrust>(s.value(str(Key::scriptExecutionTrust)).toString())
            .value_or(ScriptExecutionTrust::alwaysConfirm);
    m_modeSwitchShortcut =
        loadShortcut(s.value(str(Key::modeSwitchShortcut)), KeyboardShortcutCombo::modeSwitchDefault());
    m_rePasteShortcut = loadShortcut(s.value(str(Key::rePasteShortcut)), KeyboardShortcutCombo::rePasteDefault());
    m_shortcut = loadShortcut(s.value(str(Key::pttShortcut)), KeyboardShortcutCombo::defaultCombo());
    m_language = fromRawValue<TranscriptionLanguage>(s.value(str(Key::language)).toString())
                     .value_or(TranscriptionLanguage::hindi);
    m_silenceTimeout = clamped(s.value(str(Key::silenceTimeout)).toDouble(), kSilenceMin, kSilenceMax, kSilenceDefault);
    if (s.contains(str(Key::audioDevice)))
        m_selectedAudioDevice = s.value(str(Key::audioDevice)).toString();

    // Each name must stay the same as the one the key's setter passes to storeKey(), since it is
    // what ties a saved key to its member.
    m_groqKey = loadKey(str(Key::groqKey));
    m_elevenLabsKey = loadKey(str(Key::elevenLabsKey));
    m_openAIKey = loadKey(str(Key::openAIKey));
    m_anthropicKey = loadKey(str(Key::anthropicKey));
    m_openRouterKey = loadKey(str(Key::openRouterKey));
}

// --- persisted settings ---------------------------------------------------------
// Every assignment writes the store; observers hear only of a change.

// Stores the value and answers whether observers are to be told. The
// comparison is made by the caller before the store.
template <typename T> static bool store(T &member, const T &value, bool equal)
{
    // The caller's comparison is an argument, so it was evaluated while the member still held the
    // old value. Comparing after this line would find no change and silence the signal.
    member = value;
    return !equal;
}

void AppState::setHasCompletedOnboarding(bool value)
{
    // Observers are told before the file is written: a slot that calls the getter sees the new
    // value, while the settings still hold the old one. The persisted setters below keep this
    // order.
    if (store(m_hasCompletedOnboarding, value, m_hasCompletedOnboarding == value))
        Q_EMIT hasCompletedOnboardingChanged();
    m_settings->setValue(str(Key::hasCompletedOnboarding), value);
}

void AppState::setOnboardingStep(OnboardingStep value)
{
    if (store(m_onboardingStep, value, m_onboardingStep == value))
        Q_EMIT onboardingStepChanged();
    // Saved as the number that onboardingStepFromRawValue() turns back into a step in load().
    m_settings->setValue(str(Key::onboardingStep), rawValue(value));
}

void AppState::setSelectedProvider(STTProvider value)
{
    if (store(m_selectedProvider, value, m_selectedProvider == value))
        Q_EMIT selectedProviderChanged();
    m_settings->setValue(str(Key::selectedProvider), QStringLiteral("rez"));
}

void AppState::setAppMode(AppMode value)
{
    if (store(m_appMode, value, m_appMode == value))
        Q_EMIT appModeChanged();
    m_settings->setValue(str(Key::appMode), rawValue(value));
}

void AppState::setTtsEnabled(bool value)
{
    if (store(m_ttsEnabled, value, m_ttsEnabled == value))
        Q_EMIT ttsEnabledChanged();
    m_settings->setValue(str(Key::ttsEnabled), value);
}

void AppState::setSelectedTTSVoice(const QString &value)
{
    // sameText() decides what counts as a change. Even when it finds both texts the same, the new
    // one replaces the member and is written.
    if (store(m_selectedTTSVoice, value, sameText(m_selectedTTSVoice, value)))
        Q_EMIT selectedTTSVoiceChanged();
    m_settings->setValue(str(Key::selectedTTSVoice), value);
}

void AppState::setGroqKey(const QString &value)
{
    if (store(m_groqKey, value, sameText(m_groqKey, value)))
        Q_EMIT groqKeyChanged();
    if (m_selectedLLMProvider == LLMProvider::groq)
        Q_EMIT activeLLMKeyChanged();
    storeKey(str(Key::groqKey), value);
}

void AppState::setElevenLabsKey(const QString &value)
{
    if (store(m_elevenLabsKey, value, sameText(m_elevenLabsKey, value)))
        Q_EMIT elevenLabsKeyChanged();
    storeKey(str(Key::elevenLabsKey), value);
}

void AppState::setSelectedLLMProvider(LLMProvider value)
{
    // Taken before store() overwrites the member, because two signals depend on the answer.
    const bool changed = m_selectedLLMProvider != value;
    if (store(m_selectedLLMProvider, value, !changed))
        Q_EMIT selectedLLMProviderChanged();
    // activeLLMKey() picks its key by provider, so a switch announces it even if both providers
    // happen to hold the same text.
    if (changed)
        Q_EMIT activeLLMKeyChanged();
    m_settings->setValue(str(Key::selectedLLMProvider), rawValue(value));
}

void AppState::setOpenAIKey(const QString &value)
{
    const bool changed = !sameText(m_openAIKey, value);
    if (store(m_openAIKey, value, !changed))
        Q_EMIT openAIKeyChanged();
    // A key of a provider that is not selected cannot affect activeLLMKey(). With anthropic
    // selected, a new OpenAI key emits openAIKeyChanged alone.
    if (changed && m_selectedLLMProvider == LLMProvider::openai)
        Q_EMIT activeLLMKeyChanged();
    storeKey(str(Key::openAIKey), value);
}

void AppState::setAnthropicKey(const QString &value)
{
    const bool changed = !sameText(m_anthropicKey, value);
    if (store(m_anthropicKey, value, !changed))
        Q_EMIT anthropicKeyChanged();
    // Same rule as for the OpenAI key: the active key has changed only if its own provider is
    // selected.
    if (changed && m_selectedLLMProvider == LLMProvider::anthropic)
        Q_EMIT activeLLMKeyChanged();
    storeKey(str(Key::anthropicKey), value);
}

void AppState::setOpenRouterKey(const QString &value)
{
    const bool changed = !sameText(m_openRouterKey, value);
    if (store(m_openRouterKey, value, !changed))
        Q_EMIT openRouterKeyChanged();
    if (changed && m_selectedLLMProvider == LLMProvider::openrouter)
        Q_EMIT activeLLMKeyChanged();
    storeKey(str(Key::openRouterKey), value);
}

void AppState::setSelectedOpenRouterModel(OpenRouterModel value)
{
    if (store(m_selectedOpenRouterModel, value, m_selectedOpenRouterModel == value))
        Q_EMIT selectedOpenRouterModelChanged();
    m_settings->setValue(str(Key::selectedOpenRouterModel), rawValue(value));
}

void AppState::setScriptExecutionTrust(ScriptExecutionTrust value)
{
    if (store(m_scriptExecutionTrust, value, m_scriptExecutionTrust == value))
        Q_EMIT scriptExecutionTrustChanged();
    m_settings->setValue(str(Key::scriptExecutionTrust), rawValue(value));
}

void AppState::writeShortcut(const QString &storageKey, const KeyboardShortcutCombo &combo)
{
    // Produces the JSON that loadShortcut() parses at the next start. An empty result is not
    // written, so the entry saved before stays in the file.
    const QByteArray json = combo.toJson();
    if (!json.isEmpty())
        m_settings->setValue(storageKey, json);
}

void AppState::setModeSwitchShortcut(const KeyboardShortcutCombo &value)
{
    if (store(m_modeSwitchShortcut, value, m_modeSwitchShortcut == value))
        Q_EMIT modeSwitchShortcutChanged();
    writeShortcut(str(Key::modeSwitchShortcut), value);
}

void AppState::setRePasteShortcut(const KeyboardShortcutCombo &value)
{
    if (store(m_rePasteShortcut, value, m_rePasteShortcut == value))
        Q_EMIT rePasteShortcutChanged();
    writeShortcut(str(Key::rePasteShortcut), value);
}

void AppState::setShortcut(const KeyboardShortcutCombo &value)
{
    if (store(m_shortcut, value, m_shortcut == value))
        Q_EMIT shortcutChanged();
    writeShortcut(str(Key::pttShortcut), value);
}

void AppState::setLanguage(TranscriptionLanguage value)
{
    if (store(m_language, value, m_language == value))
        Q_EMIT languageChanged();
    m_settings->setValue(str(Key::language), rawValue(value));
}

void AppState::setSilenceTimeout(double value)
{
    if (store(m_silenceTimeout, value, m_silenceTimeout == value))
        Q_EMIT silenceTimeoutChanged();
    m_settings->setValue(str(Key::silenceTimeout), value);
}

void AppState::setSelectedAudioDevice(const QString &value)
{
    if (store(m_selectedAudioDevice, value, sameText(m_selectedAudioDevice, value)))
        Q_EMIT selectedAudioDeviceChanged();
    m_settings->setValue(str(Key::audioDevice), value);
}

// --- live state -----------------------------------------------------------------

void AppState::setRodazState(const RodazExecutionState &value)
{
    // The flag is updated after this signal, so a slot connected to rodazStateChanged can still
    // read the previous isBusy(). Code that depends on the flag should connect to isBusyChanged.
    if (store(m_rodazState, value, m_rodazState == value))
        Q_EMIT rodazStateChanged();
    updateBusy();
}

void AppState::setRecordingState(RecordingState value)
{
    // Leaving early is enough here: the busy flag depends on nothing but the two states, so an
    // unchanged one cannot alter it.
    if (m_recordingState == value)
        return;
    m_recordingState = value;
    Q_EMIT recordingStateChanged();
    updateBusy();
}

void AppState::setLiveTranscript(const QString &value)
{
    if (store(m_liveTranscript, value, sameText(m_liveTranscript, value)))
        Q_EMIT liveTranscriptChanged();
}

void AppState::setAudioLevels(const QList<double> &value)
{
    // Takes the list over whatever its length; a different number of bars counts as a change.
    if (store(m_audioLevels, value, sameLevels(m_audioLevels, value)))
        Q_EMIT audioLevelsChanged();
}

void AppState::setLastTranscript(const QString &value)
{
    if (store(m_lastTranscript, value, sameText(m_lastTranscript, value)))
        Q_EMIT lastTranscriptChanged();
}

void AppState::setCurrentView(AppView value)
{
    if (m_currentView == value)
        return;
    m_currentView = value;
    Q_EMIT currentViewChanged();
}

void AppState::setSettingsTab(SettingsTab value)
{
    if (m_settingsTab == value)
        return;
    m_settingsTab = value;
    Q_EMIT settingsTabChanged();
}

void AppState::setToastMessage(const std::optional<QString> &value)
{
    // Two absent messages are equal, while an absent one and an empty text differ. Presence is
    // compared first, so by the time both are dereferenced both are known to hold a text.
    const bool equal = m_toastMessage.has_value() == value.has_value()
        && (!value || sameText(*m_toastMessage, *value));
    if (store(m_toastMessage, value, equal))
        Q_EMIT toastMessageChanged();
}

void AppState::setToastIcon(const QString &value)
{
    if (store(m_toastIcon, value, sameText(m_toastIcon, value)))
        Q_EMIT toastIconChanged();
}

void AppState::updateBusy()
{
    // Either activity alone keeps the flag up: when recording returns to idle while the Rodaz
    // state is not idle, it stays true.
    const bool busy = m_recordingState != RecordingState::idle || !m_rodazState.isIdle();
    // exchange() publishes the new flag and returns the old one in a single step, so the signal
    // goes out only on a flip. The release half pairs with the acquiring load in isBusy() on other
    // threads.
    if (m_isBusy.exchange(busy, std::memory_order_acq_rel) != busy)
        Q_EMIT isBusyChanged();
}

QString AppState::activeAPIKey() const
{
    return m_groqKey; // the only speech-to-text engine runs on Groq
}

QString AppState::activeLLMKey() const
{
    // There is no default branch, so a compiler can warn when a new provider lacks a case. The
    // return after the switch serves a value outside the enumerators.
    switch (m_selectedLLMProvider) {
    case LLMProvider::groq: return m_groqKey;
    case LLMProvider::openai: return m_openAIKey;
    case LLMProvider::anthropic: return m_anthropicKey;
    case LLMProvider::openrouter: return m_openRouterKey;
    }
    return {};
}

// Does not extend a toast that is already showing. If a second call comes 1.5 s after the first, a
// different text is swapped in but ToastController keeps its timer, so the text is cleared 0.5 s
// later; an equal text does not even signal.
void AppState::showToast(const QString &message, const QString &icon)
{
    setToastMessage(message);
    setToastIcon(icon);
}

// Covers the speech provider, language, silence timeout and audio device; API keys, shortcuts, app
// mode and the LLM choices stay as they are. It goes through the setters, so the values are
// written and observers hear of those that differ.
void AppState::resetToDefaults()
{
    setSelectedProvider(STTProvider::rez);
    setLanguage(TranscriptionLanguage::hindi);
    setSilenceTimeout(kSilenceDefault);
    setSelectedAudioDevice(QStringLiteral("default"));
    showToast(tr("Settings reset"), QStringLiteral("arrow.counterclockwise"));
}

// --- QML-facing forms --------------------------------------------------------------

void AppState::setOnboardingStepValue(int value)
{
    // A number that matches no step is ignored: the member, the settings and the observers stay
    // untouched. The Raw setters below treat unknown text the same way.
    if (const auto step = onboardingStepFromRawValue(value))
        setOnboardingStep(*step);
}

void AppState::setAppModeRaw(const QString &value)
{
    if (const auto mode = fromRawValue<AppMode>(value))
        setAppMode(*mode);
}

void AppState::setSelectedLLMProviderRaw(const QString &value)
{
    if (const auto provider = fromRawValue<LLMProvider>(value))
        setSelectedLLMProvider(*provider);
}

void AppState::setSelectedOpenRouterModelRaw(const QString &value)
{
    if (const auto model = fromRawValue<OpenRouterModel>(value))
        setSelectedOpenRouterModel(*model);
}

void AppState::setScriptExecutionTrustRaw(const QString &value)
{
    if (const auto trust = fromRawValue<ScriptExecutionTrust>(value))
        setScriptExecutionTrust(*trust);
}

void AppState::setLanguageRaw(const QString &value)
{
    if (const auto language = fromRawValue<TranscriptionLanguage>(value))
        setLanguage(*language);
}

QString AppState::rodazStateKind() const
{
    using K = RodazExecutionState::Kind;
    // QML receives these names as plain text, so renaming one needs the same change wherever it is
    // compared.
    switch (m_rodazState.kind) {
    case K::idle: return QStringLiteral("idle");
    case K::transcribing: return QStringLiteral("transcribing");
    case K::generatingScript: return QStringLiteral("generatingScript");
    case K::awaitingPermission: return QStringLiteral("awaitingPermission");
    case K::executing: return QStringLiteral("executing");
    case K::success: return QStringLiteral("success");
    case K::failed: return QStringLiteral("failed");
    }
    return {};
}

QString AppState::recordingStateName() const
{
    switch (m_recordingState) {
    case RecordingState::idle: return QStringLiteral("idle");
    case RecordingState::recording: return QStringLiteral("recording");
    case RecordingState::processing: return QStringLiteral("processing");
    }
    return {};
}

QString AppState::currentViewName() const
{
    switch (m_currentView) {
    case AppView::onboarding: return QStringLiteral("onboarding");
    case AppView::recorder: return QStringLiteral("recorder");
    case AppView::settings: return QStringLiteral("settings");
    }
    return {};
}

void AppState::setCurrentViewName(const QString &value)
{
    // Accepts the three names that currentViewName() returns, so a value read from the property
    // can be assigned back. Other text matches no branch and leaves the view alone.
    if (value == QLatin1String("onboarding"))
        setCurrentView(AppView::onboarding);
    else if (value == QLatin1String("recorder"))
        setCurrentView(AppView::recorder);
    else if (value == QLatin1String("settings"))
        setCurrentView(AppView::settings);
}

void AppState::setSettingsTabRaw(const QString &value)
{
    if (const auto tab = fromRawValue<SettingsTab>(value))
        setSettingsTab(*tab);
}

void AppState::setTakenShortcut(const QString &shortcut)
{
    // An empty text removes the mark. Removing it when it is already empty emits nothing.
    if (m_takenShortcut == shortcut)
        return;
    m_takenShortcut = shortcut;
    Q_EMIT takenShortcutChanged();
}
