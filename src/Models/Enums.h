#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The closed sets of values the rest of Orvel stores, shows and switches on.
// Enumerations with a text raw value persist that raw value; converting text
// back is an exact, case-sensitive match of the whole text, and every reader
// picks its own fallback.

enum class AppMode { dictation, rodaz, command };
enum class STTProvider { rez };
enum class LLMProvider { groq, openai, anthropic, openrouter };
enum class OpenRouterModel {
    claudeOpus5,
    claudeSonnet5,
    claudeOpus47,
    claudeOpus46,
    claudeSonnet46,
    gpt4o,
    minimaxM25,
    gemini3Flash,
    kimiK25,
    deepseekV32,
    grok43,
    gemini25Flash,
    gptOss120b,
    gptOss20b,
    qwen3235b,
};
enum class ScriptExecutionTrust { alwaysConfirm, autoExecute };
enum class ScriptType { appleScript, shellScript, combined };
enum class RecordingState { idle, recording, processing };
enum class OnboardingStep { welcome = 0, apiKey = 1, shortcut = 2, permissions = 3, systemSetup = 4 };
enum class RodazTaskStepStatus { pending, inProgress, completed, failed };
enum class TTSVoice {
    sarah,
    roger,
    charlie,
    alice,
    george,
    river,
    cobalt,
    falcon,
    granite,
    harbor,
    indigo,
    juniper,
    kestrel,
    lumen,
    meadow,
    nimbus,
};
enum class SettingsTab { model, rodaz, transcripts, language, shortcuts, help, account };
enum class AppView { onboarding, recorder, settings };

// Every case, in table order.
template <typename E> const QList<E> &allCases();
template <> const QList<AppMode> &allCases<AppMode>();
template <> const QList<STTProvider> &allCases<STTProvider>();
template <> const QList<LLMProvider> &allCases<LLMProvider>();
template <> const QList<OpenRouterModel> &allCases<OpenRouterModel>();
template <> const QList<ScriptExecutionTrust> &allCases<ScriptExecutionTrust>();
template <> const QList<ScriptType> &allCases<ScriptType>();
template <> const QList<OnboardingStep> &allCases<OnboardingStep>();
template <> const QList<TTSVoice> &allCases<TTSVoice>();
template <> const QList<SettingsTab> &allCases<SettingsTab>();

QString rawValue(AppMode mode);
QString rawValue(STTProvider provider);
QString rawValue(LLMProvider provider);
QString rawValue(OpenRouterModel model);
QString rawValue(ScriptExecutionTrust trust);
QString rawValue(ScriptType type);
QString rawValue(TTSVoice voice);
QString rawValue(SettingsTab tab);
int rawValue(OnboardingStep step);

// The case whose raw value equals the text exactly, or none.
template <typename E> std::optional<E> fromRawValue(const QString &text)
{
    for (E value : allCases<E>()) {
        if (rawValue(value) == text)
            return value;
    }
    return std::nullopt;
}
std::optional<OnboardingStep> onboardingStepFromRawValue(int value);

// The identifier is the raw value.
template <typename E> QString id(E value) { return rawValue(value); }

QString description(AppMode mode);
QString icon(AppMode mode);
QString subtitle(AppMode mode);

QString description(STTProvider provider);
QString subtitle(STTProvider provider);
QStringList tags(STTProvider provider);
QString consoleURL(STTProvider provider);

QString description(LLMProvider provider);
QString defaultModel(LLMProvider provider);
QString consoleURL(LLMProvider provider);

QString displayName(OpenRouterModel model);

QString description(ScriptExecutionTrust trust);
QString subtitle(ScriptExecutionTrust trust);

QString icon(SettingsTab tab);
QString railLabel(SettingsTab tab);
// The tabs of the settings page's rail, in order: model, rodaz, language,
// shortcuts, account.
const QList<SettingsTab> &railTabs();

bool isCustom(TTSVoice voice);

// Names of the in-process hotkey notifications; each text equals its name.
namespace Notifications {
inline constexpr char hotkeyRecordStart[] = "hotkeyRecordStart";
inline constexpr char hotkeyRecordStop[] = "hotkeyRecordStop";
inline constexpr char modeSwitchTriggered[] = "modeSwitchTriggered";
inline constexpr char rePasteTriggered[] = "rePasteTriggered";
inline constexpr char cancelAllTriggered[] = "cancelAllTriggered";
inline constexpr char hotkeyTranscriptReady[] = "hotkeyTranscriptReady";
} // namespace Notifications
