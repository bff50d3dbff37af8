/*
 * Supplies the texts behind the enumerations (raw values, labels, icon names, console addresses)
 * and the list of cases for those that are iterated. Small sets go through switches, while
 * OpenRouterModel and TTSVoice index a table with the enumerator's number, so their declaration
 * order is part of the data. The allCases lists feed fromRawValue in the header, which compares a
 * text with the rawValue of each listed case: a case left out of its list can still be written as
 * text but is not found when read back. Each list is built on first use and then shared by const
 * reference.
 */
#include "Models/Enums.h"

namespace {

// Web consoles where each provider hands out API keys.
constexpr auto kGroqConsole = "https://console.groq.com";
constexpr auto kOpenAIConsole = "https://platform.openai.com";
constexpr auto kAnthropicConsole = "https://console.anthropic.com";
constexpr auto kOpenRouterConsole = "https://openrouter.ai";

// Here id is what rawValue returns and name is what displayName returns. Both are read with
// fromLatin1, so a character outside Latin-1 would come out garbled.
struct OpenRouterRow {
    OpenRouterModel model;
    const char *id;
    const char *name;
};

// Rows are found by position, not by searching the model column, so they must follow the
// declaration order of OpenRouterModel. For example gpt4o has the value 5 and so reads the sixth
// row; a row inserted out of order would shift the id and name of the models after it.
constexpr OpenRouterRow kOpenRouterModels[] = {
    {OpenRouterModel::claudeOpus5, "anthropic/claude-opus-5", "Claude Opus 5"},
    {OpenRouterModel::claudeSonnet5, "anthropic/claude-sonnet-5", "Claude Sonnet 5"},
    {OpenRouterModel::claudeOpus47, "anthropic/claude-opus-4.7", "Claude Opus 4.7"},
    {OpenRouterModel::claudeOpus46, "anthropic/claude-opus-4.6", "Claude Opus 4.6"},
    {OpenRouterModel::claudeSonnet46, "anthropic/claude-sonnet-4.6", "Claude Sonnet 4.6"},
    {OpenRouterModel::gpt4o, "openai/gpt-4o", "GPT-4o"},
    {OpenRouterModel::minimaxM25, "minimax/minimax-m2.5", "MiniMax M2.5"},
    {OpenRouterModel::gemini3Flash, "google/gemini-3-flash-preview", "Gemini 3 Flash"},
    {OpenRouterModel::kimiK25, "moonshotai/kimi-k2.5", "Kimi K2.5"},
    {OpenRouterModel::deepseekV32, "deepseek/deepseek-v3.2", "DeepSeek V3.2"},
    {OpenRouterModel::grok43, "x-ai/grok-4.3", "Grok 4.3"},
    {OpenRouterModel::gemini25Flash, "google/gemini-2.5-flash", "Gemini 2.5 Flash"},
    {OpenRouterModel::gptOss120b, "openai/gpt-oss-120b", "GPT-OSS 120B"},
    {OpenRouterModel::gptOss20b, "openai/gpt-oss-20b", "GPT-OSS 20B"},
    {OpenRouterModel::qwen3235b, "qwen/qwen3-235b-a22b", "Qwen3 235B"},
};

// One entry per TTSVoice, in declaration order and again found by position: sarah (0) takes the
// first, nimbus (15) the last. Inserting a voice in the enumeration means inserting its entry at
// the same place here.
constexpr const char *kVoiceIds[] = {
    "EXAVITQu4vr4xnSDxMaL", "CwhRBWXzGAHq8TQ4Fs17", "IKne3meq5aSn9XLyUdCD", "Xb7hH8MSUJpSbSDYk0k2",
    "JBFqnCBsd6RMkjVDRZzb", "SAz9YHcvj6GT2YYXdXww", "1qZOLVpd1TVic43MSkFY", "TNHbwIMY5QmLqZdvjhNn",
    "rW2lcIFbB5AVdzWcOG9n", "uHoisgHFfUYZ3FULxcdM", "vYENaCJHl4vFKNDYPr8y", "TpmZGuPTS5PDCdHHmGYo",
    "WnZgJt0uLQMleZGS29fx", "hxqjzj2WHtvoenGG5wuT", "uCNfGgx20cVUPpqSApMp", "xrFWoAzPt7Vk9RtVPXtU",
};

// Builds the list by casting 0 to N-1, which works only while the enumerators are numbered from 0
// without gaps. N is kept by hand: too small drops the last cases, too large produces values that
// have no enumerator. With N = 3, AppMode gives dictation, rodaz, command.
template <typename E, int N> QList<E> sequence()
{
    QList<E> list;
    for (int i = 0; i < N; ++i)
        list.append(static_cast<E>(i));
    return list;
}

} // namespace

template <> const QList<AppMode> &allCases<AppMode>()
{
    // A function-local static is initialized once, even with concurrent first calls, and lives
    // until the program exits, so callers may keep the reference.
    static const QList<AppMode> cases = sequence<AppMode, 3>();
    return cases;
}
template <> const QList<STTProvider> &allCases<STTProvider>()
{
    static const QList<STTProvider> cases = {STTProvider::rez};
    return cases;
}
template <> const QList<LLMProvider> &allCases<LLMProvider>()
{
    static const QList<LLMProvider> cases = sequence<LLMProvider, 4>();
    return cases;
}
template <> const QList<OpenRouterModel> &allCases<OpenRouterModel>()
{
    // The count must match the rows of kOpenRouterModels, because fromRawValue calls rawValue on
    // each entry and that indexes the table.
    static const QList<OpenRouterModel> cases = sequence<OpenRouterModel, 15>();
    return cases;
}
template <> const QList<ScriptExecutionTrust> &allCases<ScriptExecutionTrust>()
{
    static const QList<ScriptExecutionTrust> cases = sequence<ScriptExecutionTrust, 2>();
    return cases;
}
template <> const QList<ScriptType> &allCases<ScriptType>()
{
    static const QList<ScriptType> cases = sequence<ScriptType, 3>();
    return cases;
}
template <> const QList<OnboardingStep> &allCases<OnboardingStep>()
{
    static const QList<OnboardingStep> cases = sequence<OnboardingStep, 5>();
    return cases;
}
template <> const QList<TTSVoice> &allCases<TTSVoice>()
{
    // This has to equal the number of entries in kVoiceIds, for the same reason as with the
    // OpenRouter models.
    static const QList<TTSVoice> cases = sequence<TTSVoice, 16>();
    return cases;
}
template <> const QList<SettingsTab> &allCases<SettingsTab>()
{
    // Covers every tab, including transcripts and help, which railTabs leaves out; their raw
    // values can therefore still be converted back.
    static const QList<SettingsTab> cases = sequence<SettingsTab, 7>();
    return cases;
}

// --- AppMode ---------------------------------------------------------------

QString rawValue(AppMode mode)
{
    // These texts are persisted, so changing one makes values saved earlier fail to match. There
    // is no default label, which lets compilers warn when a new case is not handled; the empty
    // string after the switch covers a number outside the enumeration.
    switch (mode) {
    case AppMode::dictation: return QStringLiteral("dictation");
    case AppMode::rodaz: return QStringLiteral("rodaz");
    case AppMode::command: return QStringLiteral("command");
    }
    return {};
}

// A label only, not a substitute for the raw value: command reads "LLM" here, and fromRawValue
// would not recognize that text.
QString description(AppMode mode)
{
    switch (mode) {
    case AppMode::dictation: return QStringLiteral("Dictation");
    case AppMode::rodaz: return QStringLiteral("Rodaz");
    case AppMode::command: return QStringLiteral("LLM");
    }
    return {};
}

QString icon(AppMode mode)
{
    switch (mode) {
    case AppMode::dictation: return QStringLiteral("mic.fill");
    case AppMode::rodaz: return QStringLiteral("wand.and.stars");
    case AppMode::command: return QStringLiteral("terminal.fill");
    }
    return {};
}

QString subtitle(AppMode mode)
{
    switch (mode) {
    case AppMode::dictation: return QStringLiteral("Transcribe speech to text");
    case AppMode::rodaz: return QStringLiteral("Voice commands executed via scripts");
    case AppMode::command: return QStringLiteral("Speak a prompt, get AI response at cursor");
    }
    return {};
}

// --- STTProvider -----------------------------------------------------------

QString rawValue(STTProvider) { return QStringLiteral("rez"); }
// With a single provider the argument is ignored in this group of functions. A second case would
// need real branches, above all in rawValue, or both would share one text and fromRawValue would
// return whichever is listed first.
QString description(STTProvider) { return QStringLiteral("Rez"); }
QString subtitle(STTProvider)
{
    return QStringLiteral("Rez engine · Groq Whisper, pause-cut segments in parallel, Scribe fallback");
}
QStringList tags(STTProvider) { return {QStringLiteral("Whisper v3 Turbo"), QStringLiteral("Segmented")}; }
// Leads to the same key page as LLMProvider::groq, since both are built from the same base
// address.
QString consoleURL(STTProvider) { return QString::fromLatin1(kGroqConsole) + QStringLiteral("/keys"); }

// --- LLMProvider -----------------------------------------------------------

QString rawValue(LLMProvider provider)
{
    switch (provider) {
    case LLMProvider::groq: return QStringLiteral("groq");
    case LLMProvider::openai: return QStringLiteral("openai");
    case LLMProvider::anthropic: return QStringLiteral("anthropic");
    case LLMProvider::openrouter: return QStringLiteral("openrouter");
    }
    return {};
}

QString description(LLMProvider provider)
{
    switch (provider) {
    case LLMProvider::groq: return QStringLiteral("Groq");
    case LLMProvider::openai: return QStringLiteral("OpenAI");
    case LLMProvider::anthropic: return QStringLiteral("Anthropic");
    case LLMProvider::openrouter: return QStringLiteral("OpenRouter");
    }
    return {};
}

// The naming depends on the service: the same model is "claude-sonnet-5" for Anthropic but carries
// the "anthropic/" prefix for OpenRouter. The OpenRouter text equals the id of the claudeSonnet5
// row above, so the two should change together, or fromRawValue no longer finds the default.
QString defaultModel(LLMProvider provider)
{
    switch (provider) {
    case LLMProvider::groq: return QStringLiteral("llama-3.3-70b-versatile");
    case LLMProvider::openai: return QStringLiteral("gpt-4o");
    case LLMProvider::anthropic: return QStringLiteral("claude-sonnet-5");
    case LLMProvider::openrouter: return QStringLiteral("anthropic/claude-sonnet-5");
    }
    return {};
}

QString consoleURL(LLMProvider provider)
{
    // The base constants end without a slash, so each path has to begin with one.
    switch (provider) {
    case LLMProvider::groq: return QString::fromLatin1(kGroqConsole) + QStringLiteral("/keys");
    case LLMProvider::openai: return QString::fromLatin1(kOpenAIConsole) + QStringLiteral("/api-keys");
    case LLMProvider::anthropic: return QString::fromLatin1(kAnthropicConsole) + QStringLiteral("/settings/keys");
    case LLMProvider::openrouter: return QString::fromLatin1(kOpenRouterConsole) + QStringLiteral("/keys");
    }
    return {};
}

// --- OpenRouterModel -------------------------------------------------------

QString rawValue(OpenRouterModel model)
{
    // Indexes without a range check: the model must be a declared enumerator, 0 to 14. Text from
    // outside goes through fromRawValue, which yields only listed cases.
    return QString::fromLatin1(kOpenRouterModels[static_cast<int>(model)].id);
}

QString displayName(OpenRouterModel model)
{
    return QString::fromLatin1(kOpenRouterModels[static_cast<int>(model)].name);
}

// --- ScriptExecutionTrust --------------------------------------------------

QString rawValue(ScriptExecutionTrust trust)
{
    // Whatever is not alwaysConfirm takes the second branch, here and in the two functions below,
    // so a third trust level would need its own branch in all three.
    return trust == ScriptExecutionTrust::alwaysConfirm ? QStringLiteral("alwaysConfirm")
                                                        : QStringLiteral("autoExecute");
}

QString description(ScriptExecutionTrust trust)
{
    return trust == ScriptExecutionTrust::alwaysConfirm ? QStringLiteral("Always Confirm")
                                                        : QStringLiteral("Auto-Execute");
}

QString subtitle(ScriptExecutionTrust trust)
{
    return trust == ScriptExecutionTrust::alwaysConfirm
        ? QStringLiteral("Review every script before execution")
        : QStringLiteral("Execute scripts immediately (use with caution)");
}

// --- ScriptType ------------------------------------------------------------

QString rawValue(ScriptType type)
{
    switch (type) {
    case ScriptType::appleScript: return QStringLiteral("appleScript");
    case ScriptType::shellScript: return QStringLiteral("shellScript");
    case ScriptType::combined: return QStringLiteral("combined");
    }
    return {};
}

// --- OnboardingStep --------------------------------------------------------

int rawValue(OnboardingStep step) { return static_cast<int>(step); }

std::optional<OnboardingStep> onboardingStepFromRawValue(int value)
{
    // The range is checked before the cast, so a stored number from elsewhere cannot become a step
    // that does not exist: 2 gives shortcut, while -1 and 5 give none. The 4 is systemSetup, the
    // last step, and must grow along with the count in allCases.
    if (value < 0 || value > 4)
        return std::nullopt;
    return static_cast<OnboardingStep>(value);
}

// --- TTSVoice --------------------------------------------------------------

QString rawValue(TTSVoice voice) { return QString::fromLatin1(kVoiceIds[static_cast<int>(voice)]); }

// Depends on the declaration order: sarah to river (0 to 5) are not custom, cobalt to nimbus (6 to
// 15) are. A new voice that is not custom therefore belongs before cobalt.
bool isCustom(TTSVoice voice) { return static_cast<int>(voice) >= static_cast<int>(TTSVoice::cobalt); }

// --- SettingsTab -----------------------------------------------------------

QString rawValue(SettingsTab tab)
{
    // Unlike the other raw values these are capitalized words that railLabel also shows, so
    // rewording a label here changes the identifier too. Note that account reads "About".
    switch (tab) {
    case SettingsTab::model: return QStringLiteral("Model");
    case SettingsTab::rodaz: return QStringLiteral("Rodaz");
    case SettingsTab::transcripts: return QStringLiteral("Transcripts");
    case SettingsTab::language: return QStringLiteral("Language");
    case SettingsTab::shortcuts: return QStringLiteral("Custom Shortcuts");
    case SettingsTab::help: return QStringLiteral("Help");
    case SettingsTab::account: return QStringLiteral("About");
    }
    return {};
}

QString icon(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::model: return QStringLiteral("cpu");
    case SettingsTab::rodaz: return QStringLiteral("wand.and.stars");
    case SettingsTab::transcripts: return QStringLiteral("list.bullet");
    case SettingsTab::language: return QStringLiteral("globe");
    case SettingsTab::shortcuts: return QStringLiteral("command");
    case SettingsTab::help: return QStringLiteral("questionmark.circle");
    case SettingsTab::account: return QStringLiteral("info.circle");
    }
    return {};
}

// A selection in its own order rather than allCases: a new tab does not appear in the rail until
// it is added here.
const QList<SettingsTab> &railTabs()
{
    static const QList<SettingsTab> tabs = {SettingsTab::model, SettingsTab::rodaz, SettingsTab::language,
                                            SettingsTab::shortcuts, SettingsTab::account};
    return tabs;
}

QString railLabel(SettingsTab tab)
{
    // Only the shortcuts tab gets a shorter text than its raw value "Custom Shortcuts". Because of
    // that, a rail label must not be passed to fromRawValue.
    return tab == SettingsTab::shortcuts ? QStringLiteral("Shortcuts") : rawValue(tab);
}
