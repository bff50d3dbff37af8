// The Rodaz prompts, the user text of a script request and the command-mode texts.

#include "Services/AI/CommandModeService.h"
#include "Services/AI/RodazPrompts.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

using LLMPrompts::PromptSystem;

// Pins down prompt texts that are otherwise free to drift: sizes, headings, recipes and the exact
// layout of the user messages. Any edit to a prompt is expected to fail here until the numbers are
// adjusted with it.
class TestPrompts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void macOSPromptShape();
    void bothVariantsShareTheStructure_data();
    void bothVariantsShareTheStructure();
    void linuxIsSentOnLinux();
    void userMessage_data();
    void userMessage();
    void commandModeTexts_data();
    void commandModeTexts();
    void commandModeSystemPrompt();
};

namespace {

// Empty parts are kept, so line numbers and line counts include blank lines.
QStringList linesOf(const QString &text) { return text.split(QLatin1Char('\n')); }

// The blank at the end of the prefix keeps the levels apart: "## " does not match a line starting
// with "### ", whose third character is another #.
QStringList headings(const QString &text, const QString &prefix)
{
    QStringList found;
    for (const QString &line : linesOf(text)) {
        if (line.startsWith(prefix))
            found.append(line);
    }
    return found;
}

} // namespace

void TestPrompts::macOSPromptShape()
{
    const QString &prompt = LLMPrompts::systemPrompt(PromptSystem::macOS);
    // The bytes exceed the characters by 38. Each of the three special characters allowed below
    // takes three bytes in UTF-8 but one unit in a QString, two more than plain ASCII, so the
    // prompt contains 19 of them.
    QCOMPARE(prompt.toUtf8().size(), 14837);
    QCOMPARE(prompt.size(), 14799); // no character outside the BMP, so code units are characters
    QCOMPARE(linesOf(prompt).size(), 189);
    QVERIFY(!prompt.endsWith(QLatin1Char('\n')));
    // Only ASCII, the em dash, the right arrow and the ellipsis may occur. A curly quote or
    // non-breaking blank pasted in by accident fails here.
    for (QChar c : prompt)
        QVERIFY(c.unicode() < 128 || c == QChar(0x2014) || c == QChar(0x2192) || c == QChar(0x2026));

    const QStringList lines = linesOf(prompt);
    QCOMPARE(lines.first(), QStringLiteral("You are Rodaz, a macOS automation assistant. The user speaks a command and "
                                           "you generate a script to execute it on their Mac."));
    QCOMPARE(lines.at(4), QStringLiteral("   {\"scriptType\":\"appleScript\"|\"shellScript\"|\"combined\","
                                         "\"script\":\"...\",\"explanation\":\"...\"}"));
    // The line breaks on both sides make this match a complete line, not a part of a longer
    // recipe.
    QVERIFY(prompt.contains(QStringLiteral("\n- Mute: {\"scriptType\":\"appleScript\",\"script\":\"set volume with "
                                           "output muted\"}\n")));
    QCOMPARE(lines.last(), QStringLiteral("When you receive error context, analyze and fix. If AppleScript failed, switch "
                                          "to shellScript. Common fixes: correct app names, fix syntax, use shell "
                                          "commands instead of broken AppleScript."));
}

void TestPrompts::bothVariantsShareTheStructure_data()
{
    QTest::addColumn<int>("system");
    QTest::newRow("macOS") << int(PromptSystem::macOS);
    QTest::newRow("Linux") << int(PromptSystem::linuxDesktop);
}

void TestPrompts::bothVariantsShareTheStructure()
{
    QFETCH(int, system);
    // In the macOS row both references name the same prompt, so the direct comparisons matter only
    // for the Linux row. The fixed counts below apply to both.
    const QString &prompt = LLMPrompts::systemPrompt(PromptSystem(system));
    const QString &mac = LLMPrompts::systemPrompt(PromptSystem::macOS);

    QCOMPARE(linesOf(prompt).size(), linesOf(mac).size());
    QCOMPARE(linesOf(prompt).at(4), linesOf(mac).at(4)); // the reply contract
    QCOMPARE(headings(prompt, QStringLiteral("## ")).size(), 7);
    QCOMPARE(headings(prompt, QStringLiteral("### ")).size(), 22);
    QCOMPARE(headings(prompt, QStringLiteral("## ")).last(), QStringLiteral("## On Retry"));

    // Every heading but the first follows one empty line.
    const QStringList lines = linesOf(prompt);
    // Starts at 1 because every step looks at the line before.
    for (int i = 1; i < lines.size(); ++i) {
        if (lines.at(i).startsWith(QLatin1Char('#')))
            QVERIFY2(lines.at(i - 1).isEmpty(), qPrintable(lines.at(i)));
    }

    // Each recipe is one JSON object with a known script type and a script.
    static const QRegularExpression recipe(QStringLiteral(R"(^- [^{]+: (\{.*\})$)"));
    int recipes = 0;
    for (const QString &line : lines) {
        const auto match = recipe.match(line);
        if (!match.hasMatch())
            continue;
        // Counted before the exception below, so the skipped Dock line is part of the total.
        ++recipes;
        // The macOS Dock listing keeps its sed expression as written, which
        // is not valid JSON.
        if (line.startsWith(QLatin1String("- List Dock items: ")))
            continue;
        QJsonParseError error;
        const QJsonObject object = QJsonDocument::fromJson(match.captured(1).toUtf8(), &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(line));
        // keys() returns the names sorted, hence "script" before "scriptType". The exact list also
        // forbids further members, such as an explanation, in a recipe.
        QCOMPARE(object.keys(), (QStringList{QStringLiteral("script"), QStringLiteral("scriptType")}));
        // An unknown script type gives an empty optional, which fails the check.
        QVERIFY(fromRawValue<ScriptType>(object.value(QLatin1String("scriptType")).toString()));
        // A Linux recipe may only be a shell script, while the macOS prompt may use all known
        // types.
        if (PromptSystem(system) == PromptSystem::linuxDesktop)
            QCOMPARE(object.value(QLatin1String("scriptType")).toString(), QStringLiteral("shellScript"));
    }
    // Without this total the loop would also pass if a changed line format made the expression
    // match nothing.
    QCOMPARE(recipes, 82);
}

void TestPrompts::linuxIsSentOnLinux()
{
    QCOMPARE(LLMPrompts::hostSystem(), PromptSystem::linuxDesktop);
    // The addresses are compared, not the texts: the prompt in use must be the very same object,
    // not a copy.
    QCOMPARE(&LLMPrompts::rodazSystemPrompt(), &LLMPrompts::systemPrompt(PromptSystem::linuxDesktop));
    QVERIFY(LLMPrompts::rodazSystemPrompt().startsWith(QLatin1String("You are Rodaz, a Linux desktop automation assistant.")));
}

void TestPrompts::userMessage_data()
{
    QTest::addColumn<QString>("intent");
    QTest::addColumn<QStringList>("apps");
    // The optional inputs are QVariant columns so that a row can tell "absent" (an invalid
    // variant) from "present but empty" (a variant holding an empty string). The expected texts
    // differ between the two.
    QTest::addColumn<QVariant>("errorContext");
    QTest::addColumn<QVariant>("previousScript");
    QTest::addColumn<int>("attempt");
    QTest::addColumn<QVariant>("screen");
    QTest::addColumn<QVariant>("history");
    QTest::addColumn<QString>("expected");

    const QVariant none;
    // Every message starts with these two lines, and the rows append what their optional parts
    // should add.
    const QString head = QStringLiteral("User command: \"open mail\"\nInstalled apps: Mail, Firefox\n");
    const QStringList apps{QStringLiteral("Mail"), QStringLiteral("Firefox")};
    const QString note = QStringLiteral("The current command may reference previous commands. Use the conversation "
                                        "history to understand what \"it\", \"that\", \"this\", etc. refer to.\n");

    QTest::newRow("command and apps only") << "open mail" << apps << none << none << 1 << none << none << head;
    QTest::newRow("no apps") << "x" << QStringList() << none << none << 1 << none << none
                             << "User command: \"x\"\nInstalled apps: \n";
    // The command is inserted as it is. Its own quotes are not escaped, so they stand next to the
    // surrounding ones.
    QTest::newRow("quotes stay unescaped") << "say \"hi\"" << QStringList() << none << none << 1 << none << none
                                           << "User command: \"say \"hi\"\"\nInstalled apps: \n";
    // A present screen context is framed by a line break before and after it. With empty text just
    // those two breaks are left.
    QTest::newRow("empty screen context") << "open mail" << apps << none << none << 1 << QVariant(QString()) << none
                                          << head + "\n\n";
    // Unlike the screen context, an empty history is treated like a missing one, so no empty
    // conversation block appears.
    QTest::newRow("empty history adds nothing") << "open mail" << apps << none << none << 1 << none
                                                << QVariant(QString()) << head;
    // Fixes the order as well: first the screen, then the conversation, then the note on how to
    // use it.
    QTest::newRow("screen and history")
        << "open mail" << apps << none << none << 1 << QVariant(QStringLiteral("=== OS ===\nfront: Mail"))
        << QVariant(QStringLiteral("1. opened Safari"))
        << head + "\n=== OS ===\nfront: Mail\n" + "\n--- RECENT CONVERSATION (use for context) ---\n1. opened Safari"
               + "\n--- END CONVERSATION ---\n" + note;
    // A retry block needs both the error and the previous script. The attempt number 2 does not
    // bring it about by itself, as this row and the next show.
    QTest::newRow("error without script: no retry")
        << "open mail" << apps << QVariant(QStringLiteral("boom")) << none << 2 << none << none << head;
    QTest::newRow("script without error: no retry")
        << "open mail" << apps << none << QVariant(QStringLiteral("ls")) << 2 << none << none << head;
    // The attempt is printed as given, even beyond the 3 in the text, and is not capped. The block
    // ends without a line break.
    QTest::newRow("retry, attempt 5")
        << "open mail" << apps << QVariant(QStringLiteral("not found")) << QVariant(QStringLiteral("open -a Mail"))
        << 5 << none << none
        << head + "\n--- RETRY (attempt 5/3) ---\nPrevious script failed with error:\nnot found\n"
               + "Previous script was:\nopen -a Mail\nPlease fix the script and try again.";
    // Both texts are present though empty, so the block is still written, with blank lines in
    // their places.
    QTest::newRow("retry with empty texts")
        << "open mail" << apps << QVariant(QString()) << QVariant(QString()) << 2 << none << none
        << head + "\n--- RETRY (attempt 2/3) ---\nPrevious script failed with error:\n\n"
               + "Previous script was:\n\nPlease fix the script and try again.";
}

void TestPrompts::userMessage()
{
    QFETCH(QString, intent);
    QFETCH(QStringList, apps);
    QFETCH(QVariant, errorContext);
    QFETCH(QVariant, previousScript);
    QFETCH(int, attempt);
    QFETCH(QVariant, screen);
    QFETCH(QVariant, history);
    QFETCH(QString, expected);

    // An invalid variant becomes nullopt and any valid one a filled optional, even if its string
    // is empty, which carries the distinction made in the table over to the input.
    auto optional = [](const QVariant &v) { return v.isValid() ? std::optional(v.toString()) : std::nullopt; };
    LLMPrompts::UserMessageInput input;
    input.intent = intent;
    input.installedApps = apps;
    input.errorContext = optional(errorContext);
    input.previousScript = optional(previousScript);
    input.attemptNumber = attempt;
    input.screenContext = optional(screen);
    input.conversationHistory = optional(history);
    QCOMPARE(LLMPrompts::userMessage(input), expected);
}

void TestPrompts::commandModeTexts_data()
{
    QTest::addColumn<QVariant>("selection");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no selection") << QVariant() << "summarize this";
    QTest::newRow("empty selection") << QVariant(QString()) << "summarize this";
    // Only an empty selection counts as none. Three blanks are neither trimmed nor dropped,
    // because they are something the user did select.
    QTest::newRow("blank selection is wrapped")
        << QVariant(QStringLiteral("   ")) << "Selected text:\n\"\"\"\n   \n\"\"\"\n\nUser command: summarize this";
    QTest::newRow("selection") << QVariant(QStringLiteral("Hello\nworld"))
                               << "Selected text:\n\"\"\"\nHello\nworld\n\"\"\"\n\nUser command: summarize this";
}

void TestPrompts::commandModeTexts()
{
    QFETCH(QVariant, selection);
    QFETCH(QString, expected);
    // The rows for a missing and for an empty selection take different branches here, yet both
    // must yield the bare command.
    const std::optional<QString> selected = selection.isValid() ? std::optional(selection.toString()) : std::nullopt;
    QCOMPARE(CommandModeService::userMessage(QStringLiteral("summarize this"), selected), expected);
}

void TestPrompts::commandModeSystemPrompt()
{
    const QString &prompt = CommandModeService::systemPrompt();
    // The two bytes between 454 and 456 are accounted for by the em dash checked below, which is
    // one unit but three bytes. The rest of the prompt is therefore plain ASCII.
    QCOMPARE(prompt.size(), 454);
    QCOMPARE(prompt.toUtf8().size(), 456);
    QVERIFY(prompt.contains(QStringLiteral("Output ONLY the answer text \u2014 no markdown formatting")));
    QVERIFY(prompt.endsWith(QLatin1String("If the user says \"translate to Spanish\" with selected text, translate it.")));
}

QTEST_GUILESS_MAIN(TestPrompts)
#include "tst_prompts.moc"
