/*
 * Pins the raw texts, labels and lookups of the app's enums and the equality rules of
 * RodazExecutionState, so that an accidental change to one of these strings fails a test. The enum
 * checks rest on three generic calls: allCases gives the cases in order, rawValue turns a case
 * into its text, and fromRawValue goes back, giving an empty optional for text it does not know.
 * Checks over many inputs are split in two: a slot ending in _data fills a table, and QtTest runs
 * the slot of the same name once per row. No state passes from one test to another.
 */
#include "Models/Enums.h"
#include "Models/RodazExecutionState.h"
#include "Models/TranscriptionLanguage.h"

#include <QtTest>

// QtTest finds the private slots through the meta-object and runs them in the order declared,
// using a _data slot only to feed its partner. The class has no fields, so the tests do not depend
// on that order.
class TestEnums : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rawValuesAreExact();
    void conversionIsExactAndCaseSensitive_data();
    void conversionIsExactAndCaseSensitive();
    void perCaseTexts();
    void openRouterModels();
    void voices();
    void onboardingSteps();
    void languages_data();
    void languages();
    void languageTable();
    void rodazStateEquality_data();
    void rodazStateEquality();
};

// Collects the raw texts in the order allCases gives them, so one comparison with a literal list
// catches a missing, extra, renamed or reordered case.
template <typename E> QStringList raws()
{
    QStringList list;
    for (E value : allCases<E>())
        list.append(rawValue(value));
    return list;
}

void TestEnums::rawValuesAreExact()
{
    QCOMPARE(raws<AppMode>(), QStringList({"dictation", "rodaz", "command"}));
    QCOMPARE(raws<STTProvider>(), QStringList({"rez"}));
    QCOMPARE(raws<LLMProvider>(), QStringList({"groq", "openai", "anthropic", "openrouter"}));
    QCOMPARE(raws<ScriptExecutionTrust>(), QStringList({"alwaysConfirm", "autoExecute"}));
    QCOMPARE(raws<ScriptType>(), QStringList({"appleScript", "shellScript", "combined"}));
    // These raw values contain capitals and a blank, unlike the lists above, so they too have to
    // match letter for letter.
    QCOMPARE(raws<SettingsTab>(),
             QStringList({"Model", "Rodaz", "Transcripts", "Language", "Custom Shortcuts", "Help", "About"}));
    QCOMPARE(id(LLMProvider::openrouter), QStringLiteral("openrouter"));
}

// Only the first row is a real raw value. The others show that the lookup neither folds case,
// trims blanks nor accepts a description: "LLM" is what description gives for the case whose raw
// value is "command".
void TestEnums::conversionIsExactAndCaseSensitive_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isMode");
    QTest::newRow("raw") << "dictation" << true;
    QTest::newRow("capital first letter") << "Dictation" << false; // the description, not a raw value
    QTest::newRow("capitals") << "RODAZ" << false;
    QTest::newRow("trailing blank") << "command " << false;
    QTest::newRow("leading blank") << " command" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("llm description") << "LLM" << false;
}

void TestEnums::conversionIsExactAndCaseSensitive()
{
    QFETCH(QString, text);
    QFETCH(bool, isMode);
    QCOMPARE(fromRawValue<AppMode>(text).has_value(), isMode);
}

void TestEnums::perCaseTexts()
{
    QCOMPARE(description(AppMode::command), QStringLiteral("LLM"));
    QCOMPARE(icon(AppMode::rodaz), QStringLiteral("wand.and.stars"));
    QCOMPARE(subtitle(AppMode::command), QStringLiteral("Speak a prompt, get AI response at cursor"));
    QCOMPARE(tags(STTProvider::rez), QStringList({"Whisper v3 Turbo", "Segmented"}));
    QVERIFY(consoleURL(STTProvider::rez).endsWith("/keys"));
    QCOMPARE(defaultModel(LLMProvider::anthropic), QStringLiteral("claude-sonnet-5"));
    // Compared with an enum case rather than a literal, so the OpenRouter default has to be a
    // model from that enum. The Anthropic default above is a bare model name with no vendor
    // prefix.
    QCOMPARE(defaultModel(LLMProvider::openrouter), rawValue(OpenRouterModel::claudeSonnet5));
    QVERIFY(consoleURL(LLMProvider::anthropic).endsWith("/settings/keys"));
    QVERIFY(consoleURL(LLMProvider::openai).endsWith("/api-keys"));
    QCOMPARE(description(ScriptExecutionTrust::autoExecute), QStringLiteral("Auto-Execute"));
    QCOMPARE(rawValue(SettingsTab::shortcuts), QStringLiteral("Custom Shortcuts"));
    // The rail label may be shorter than the raw value: "Custom Shortcuts" becomes "Shortcuts",
    // while "About" is the same in both.
    QCOMPARE(railLabel(SettingsTab::shortcuts), QStringLiteral("Shortcuts"));
    QCOMPARE(rawValue(SettingsTab::account), QStringLiteral("About"));
    QCOMPARE(railLabel(SettingsTab::account), QStringLiteral("About"));
    QCOMPARE(icon(SettingsTab::help), QStringLiteral("questionmark.circle"));
    // QUrl treats an empty address as invalid, so a provider added without a console address fails
    // here.
    for (LLMProvider provider : allCases<LLMProvider>())
        QVERIFY(QUrl(consoleURL(provider)).isValid());
}

void TestEnums::openRouterModels()
{
    const QStringList expected = {
        "anthropic/claude-opus-5",  "anthropic/claude-sonnet-5",   "anthropic/claude-opus-4.7",
        "anthropic/claude-opus-4.6", "anthropic/claude-sonnet-4.6", "openai/gpt-4o",
        "minimax/minimax-m2.5",     "google/gemini-3-flash-preview", "moonshotai/kimi-k2.5",
        "deepseek/deepseek-v3.2",   "x-ai/grok-4.3",               "google/gemini-2.5-flash",
        "openai/gpt-oss-120b",      "openai/gpt-oss-20b",          "qwen/qwen3-235b-a22b",
    };
    QCOMPARE(raws<OpenRouterModel>(), expected);
    QCOMPARE(displayName(OpenRouterModel::qwen3235b), QStringLiteral("Qwen3 235B"));
    QCOMPARE(displayName(OpenRouterModel::gptOss120b), QStringLiteral("GPT-OSS 120B"));
    // An optional equals a plain value only if it holds that value, so a failed conversion fails
    // this line without a separate has_value check.
    QCOMPARE(fromRawValue<OpenRouterModel>("x-ai/grok-4.3"), OpenRouterModel::grok43);
}

void TestEnums::voices()
{
    const QStringList ids = raws<TTSVoice>();
    QCOMPARE(ids.size(), 16);
    QCOMPARE(ids.first(), QStringLiteral("EXAVITQu4vr4xnSDxMaL"));
    QCOMPARE(ids.last(), QStringLiteral("xrFWoAzPt7Vk9RtVPXtU"));
    // A length check over the whole list catches an id cut short or padded, which pinning the
    // first and last id alone would miss.
    for (const QString &voiceId : ids)
        QCOMPARE(voiceId.size(), 20);
    QVERIFY(!isCustom(TTSVoice::river));
    QVERIFY(isCustom(TTSVoice::cobalt));
    QCOMPARE(rawValue(TTSVoice::cobalt), QStringLiteral("1qZOLVpd1TVic43MSkFY"));
}

void TestEnums::onboardingSteps()
{
    // Steps are numbered from 0 to 4. The numbers just outside, 5 and -1, have to give an empty
    // result and not be clamped to the nearest step.
    QCOMPARE(onboardingStepFromRawValue(4), OnboardingStep::systemSetup);
    QCOMPARE(onboardingStepFromRawValue(0), OnboardingStep::welcome);
    QVERIFY(!onboardingStepFromRawValue(5));
    QVERIFY(!onboardingStepFromRawValue(-1));
}

// The region has its own column because it does not follow from the language code: English has
// code "en" but region "GB". Empty region and code mark the automatic choice, which has neither.
void TestEnums::languages_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shortName");
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("code");
    QTest::newRow("auto") << "auto" << "Auto" << "Auto" << "" << "";
    QTest::newRow("english") << "english" << "English" << "EN" << "GB" << "en";
    QTest::newRow("hindi") << "hindi" << "Hindi" << "HI" << "IN" << "hi";
    QTest::newRow("portuguese") << "portuguese" << "Portuguese" << "PT" << "BR" << "pt";
    QTest::newRow("arabic") << "arabic" << "Arabic" << "AR" << "SA" << "ar";
    QTest::newRow("urdu") << "urdu" << "Urdu" << "UR" << "PK" << "ur";
    QTest::newRow("catalan") << "catalan" << "Catalan" << "CA" << "ES" << "ca";
    QTest::newRow("persian") << "persian" << "Persian" << "FA" << "IR" << "fa";
    QTest::newRow("hebrew") << "hebrew" << "Hebrew" << "HE" << "IL" << "he";
    QTest::newRow("chinese") << "chinese" << "Chinese" << "ZH" << "CN" << "zh";
    QTest::newRow("tagalog") << "tagalog" << "Tagalog" << "TL" << "PH" << "tl";
    QTest::newRow("swahili") << "swahili" << "Swahili" << "SW" << "KE" << "sw";
}

// Builds the expected flag independently of the code under test. A flag emoji is two regional
// indicator symbols, one per letter of the region; with no region the globe is expected. Regions
// must be capitals A to Z, since other characters would land outside the indicator range.
static QString flagOf(const QString &region)
{
    if (region.isEmpty()) {
        const char32_t globe = 0x1F310;
        return QString::fromUcs4(&globe, 1);
    }
    QString flag;
    for (QChar c : region) {
        // Indicators run in alphabetical order from U+1F1E6 for A. For "GB", G is 6 places on,
        // giving U+1F1EC, and B is 1 place on, giving U+1F1E7. Both lie beyond 16 bits, so
        // fromUcs4 is needed to make the surrogate pairs.
        const char32_t indicator = 0x1F1E6 + (c.unicode() - 'A');
        flag += QString::fromUcs4(&indicator, 1);
    }
    return flag;
}

void TestEnums::languages()
{
    QFETCH(QString, raw);
    QFETCH(QString, name);
    QFETCH(QString, shortName);
    QFETCH(QString, region);
    QFETCH(QString, code);
    const auto language = fromRawValue<TranscriptionLanguage>(raw);
    // Stops the row if the text is unknown; the lines below dereference the optional.
    QVERIFY(language);
    QCOMPARE(rawValue(*language), raw);
    QCOMPARE(displayName(*language), name);
    QCOMPARE(description(*language), name);
    // The leading :: is required, because the fetched column shortName hides the function of that
    // name.
    QCOMPARE(::shortName(*language), shortName);
    QCOMPARE(flag(*language), flagOf(region));
    // value_or turns a missing code into empty text, so this line cannot tell a missing code from
    // an empty one. The next line does, by requiring the optional itself to be empty.
    QCOMPARE(whisperCode(*language).value_or(QString()), code);
    QCOMPARE(whisperCode(*language).has_value(), !code.isEmpty());
}

void TestEnums::languageTable()
{
    const auto &all = allCases<TranscriptionLanguage>();
    QCOMPARE(all.size(), 51);
    QCOMPARE(all.first(), TranscriptionLanguage::auto_);
    QCOMPARE(all.last(), TranscriptionLanguage::swahili);
    // A set drops duplicates, so its final size of 51 proves that no two languages share a raw
    // value.
    QSet<QString> rawValues;
    for (TranscriptionLanguage language : all) {
        rawValues.insert(rawValue(language));
        // The automatic choice has no code, and dereferencing its empty optional below would be
        // undefined.
        if (language == TranscriptionLanguage::auto_)
            continue;
        // The short name is the language code in upper case.
        QCOMPARE(whisperCode(language)->size(), 2);
        QCOMPARE(shortName(language), whisperCode(language)->toUpper());
    }
    QCOMPARE(rawValues.size(), 51);
    QVERIFY(!fromRawValue<TranscriptionLanguage>("English"));
    QCOMPARE(fromRawValue<TranscriptionLanguage>("english"), TranscriptionLanguage::english);
}

void TestEnums::rodazStateEquality_data()
{
    using S = RodazExecutionState;
    QTest::addColumn<RodazExecutionState>("a");
    QTest::addColumn<RodazExecutionState>("b");
    QTest::addColumn<bool>("equal");
    QTest::newRow("idle") << S::idle() << S::idle() << true;
    QTest::newRow("different cases") << S::idle() << S::generatingScript() << false;
    // While waiting for approval only the script text decides equality: two states with "ls" are
    // equal despite different explanations and script types, while "ls" and "pwd" differ.
    QTest::newRow("approval: explanation and type ignored")
        << S::awaitingPermission("ls", "list", ScriptType::shellScript)
        << S::awaitingPermission("ls", "other", ScriptType::combined) << true;
    QTest::newRow("approval: script compared") << S::awaitingPermission("ls", "x", ScriptType::shellScript)
                                               << S::awaitingPermission("pwd", "x", ScriptType::shellScript) << false;
    QTest::newRow("executing same attempt") << S::executing(2) << S::executing(2) << true;
    QTest::newRow("executing other attempt") << S::executing(1) << S::executing(2) << false;
    QTest::newRow("success output") << S::success("a") << S::success("b") << false;
    QTest::newRow("failed same") << S::failed("e", 3) << S::failed("e", 3) << true;
    QTest::newRow("failed other attempts") << S::failed("e", 3) << S::failed("e", 2) << false;
    // One text has é as a single character, the other as e plus a combining accent. QString's own
    // == compares code units and would call them different, so the state's comparison has to treat
    // canonically equivalent texts as equal.
    QTest::newRow("canonically equal texts") << S::success(QString::fromUtf8("caf\u00e9"))
                                             << S::success(QString::fromUtf8("cafe\u0301")) << true;
}

void TestEnums::rodazStateEquality()
{
    QFETCH(RodazExecutionState, a);
    QFETCH(RodazExecutionState, b);
    QFETCH(bool, equal);
    // Compares the result of == with the expected flag, since some rows need the states to differ,
    // which QCOMPARE(a, b) could not express.
    QCOMPARE(a == b, equal);
}

// Supplies a main with a QCoreApplication and no GUI. The moc file has to be included after it
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestEnums)
#include "tst_enums.moc"
