// The reply parser and the user-facing texts of the model errors.

#include "Services/AI/LLMService.h"

#include <QtTest>

// These tests call the parser and the error types directly, without a server. Most cases are rows
// of parse_data(), and the remaining tests pin down the texts shown to the user and how they are
// shortened.
class TestLLMParser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
    void invalidJSONShowsAtMost200Characters();
    void errorDescriptions_data();
    void errorDescriptions();
    void apiErrorKeepsTheWholeBody();
    void charactersAreUserPerceived();
};

namespace {
// The script and explanation contain no braces of their own, so in the rows below the braces
// around this object are the only ones it adds.
const QString kObject = QStringLiteral(R"({"scriptType":"shellScript","script":"open ~","explanation":"Opens home."})");
}

void TestLLMParser::parse_data()
{
    QTest::addColumn<QString>("reply");
    // "invalidJSON" stands for a reply in which no object is found or whose script type is
    // unknown, and "decoder" for an object that is found but cannot be decoded.
    QTest::addColumn<QString>("outcome"); // ok, invalidJSON or decoder
    // Failure rows put 0 here as a filler, and parse() reads the column only when the outcome is
    // ok.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("detail"); // explanation when ok, else the error's text payload

    const int shell = int(ScriptType::shellScript);
    QTest::newRow("plain object") << kObject << "ok" << shell << "open ~" << "Opens home.";
    QTest::newRow("fenced over three lines")
        << QStringLiteral("```json\n") + kObject + QStringLiteral("\n```") << "ok" << shell << "open ~" << "Opens home.";
    QTest::newRow("fenced with blank lines around")
        << QStringLiteral("\n  ```\n") + kObject + QStringLiteral("\n```  \n") << "ok" << shell << "open ~"
        << "Opens home.";
    QTest::newRow("prose before and after")
        << QStringLiteral("Here you go:\n") + kObject + QStringLiteral("\nHope that helps.") << "ok" << shell
        << "open ~" << "Opens home.";
    // The fence lines stay in the text here, yet the object is still found between its braces,
    // just as with ordinary prose around it.
    QTest::newRow("fence not at the start is left alone")
        << QStringLiteral("Sure:\n```json\n") + kObject + QStringLiteral("\n```") << "ok" << shell << "open ~"
        << "Opens home.";
    // An unknown member such as confidence must not make the reply fail.
    QTest::newRow("extra member ignored")
        << QStringLiteral(R"({"scriptType":"combined","script":"x","explanation":"y","confidence":0.9})") << "ok"
        << int(ScriptType::combined) << "x" << "y";
    QTest::newRow("apple script")
        << QStringLiteral(R"({"scriptType":"appleScript","script":"beep","explanation":"Beeps."})") << "ok"
        << int(ScriptType::appleScript) << "beep" << "Beeps.";
    // The blanks around ls and the decoded line break belong to the script and are handed on
    // unchanged.
    QTest::newRow("spaces inside the script stay")
        << QStringLiteral(R"({"scriptType":"shellScript","script":"  ls  \n","explanation":"e"})") << "ok" << shell
        << "  ls  \n" << "e";

    // Although the braces are there, a fence opened and closed on the same line yields no object.
    // The error then carries the reply as it was received, fence included.
    const QString oneLineFence = QStringLiteral("```json ") + kObject + QStringLiteral(" ```");
    QTest::newRow("fence on one line") << oneLineFence << "invalidJSON" << 0 << "" << oneLineFence;
    QTest::newRow("empty reply") << "" << "invalidJSON" << 0 << "" << "";
    QTest::newRow("no brace") << "I cannot do that." << "invalidJSON" << 0 << "" << "I cannot do that.";
    // Both braces exist but in the wrong order, so there is no span from an opening to a closing
    // one. The payload keeps the outer blanks of the reply.
    QTest::newRow("closing brace before opening") << " } oops { " << "invalidJSON" << 0 << "" << " } oops { ";
    // Script types are matched with case. The JSON itself is valid, so the payload names the
    // unknown type instead of repeating the reply.
    QTest::newRow("script type with a capital")
        << QStringLiteral(R"({"scriptType":"AppleScript","script":"beep","explanation":"e"})") << "invalidJSON" << 0
        << "" << "Unknown scriptType: AppleScript";

    // Decoder rows leave detail empty, because parse() does not compare it for them.
    QTest::newRow("missing explanation")
        << QStringLiteral(R"({"scriptType":"shellScript","script":"ls"})") << "decoder" << 0 << "" << "";
    QTest::newRow("member not a string")
        << QStringLiteral(R"({"scriptType":"shellScript","script":5,"explanation":"e"})") << "decoder" << 0 << ""
        << "";
    // A span from the first opening to the last closing brace covers both objects and the word
    // between them, which is not one JSON value. The parser reports this instead of picking the
    // first object.
    QTest::newRow("two objects") << kObject + QStringLiteral(" and ") + kObject << "decoder" << 0 << "" << "";
    // Here the last closing brace belongs to {docs}, so the span again runs past the real object.
    QTest::newRow("prose with a brace after the object")
        << kObject + QStringLiteral(" (see {docs})") << "decoder" << 0 << "" << "";
    QTest::newRow("malformed object") << R"({"scriptType": "shellScript",})" << "decoder" << 0 << "" << "";
}

void TestLLMParser::parse()
{
    QFETCH(QString, reply);
    QFETCH(QString, outcome);
    QFETCH(int, type);
    QFETCH(QString, script);
    QFETCH(QString, detail);

    const ScriptResult result = parseLLMResponse(reply);
    if (outcome == QLatin1String("ok")) {
        // The message argument may be evaluated even when the check passes, so error() is reached
        // only for a failed result.
        QVERIFY2(result.ok(), qPrintable(result.ok() ? QString() : result.error().description()));
        QCOMPARE(result.value(), (ScriptResponse{ScriptType(type), script, detail}));
        return;
    }
    QVERIFY(!result.ok());
    const LLMFailure &failure = result.error();
    if (outcome == QLatin1String("invalidJSON")) {
        // Checked before the pointer is used: QVERIFY leaves the function on a null pointer, so
        // the next lines cannot dereference it.
        QVERIFY(failure.parseError());
        QCOMPARE(failure.parseError()->kind(), LLMParseError::Kind::invalidJSON);
        QCOMPARE(failure.parseError()->text(), detail);
        // The whole detail can be expected here because every invalidJSON row is shorter than the
        // 200 characters at which the description is cut.
        QCOMPARE(failure.description(), QStringLiteral("LLM returned invalid JSON: ") + detail);
    } else {
        QVERIFY(failure.platformError());
        QCOMPARE(failure.platformError()->kind, PlatformError::Kind::jsonDecoder);
        // Only the common beginning is compared, as the rest of the message depends on what was
        // wrong with the JSON.
        QVERIFY(failure.description().startsWith(QLatin1String("The data couldn't be read because it")));
    }
}

void TestLLMParser::invalidJSONShowsAtMost200Characters()
{
    const QString reply = QString(1000, QLatin1Char('a'));
    const ScriptResult result = parseLLMResponse(reply);
    QVERIFY(!result.ok());
    // The error object keeps all 1000 characters and only the description is shortened, so the
    // full reply remains available to the code.
    QCOMPARE(result.error().parseError()->text(), reply);
    QCOMPARE(result.error().description(), QStringLiteral("LLM returned invalid JSON: ") + QString(200, QLatin1Char('a')));
}

void TestLLMParser::errorDescriptions_data()
{
    // This number is an index into the failures array in errorDescriptions(), so rows and array
    // entries have to be changed together.
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("description");

    QTest::newRow("no key") << 0 << "No API key configured for Groq. Add it in Settings > Rodaz.";
    QTest::newRow("api error") << 1 << "Groq API error (429): slow down";
    // The -1 is printed like any status, and an empty body still leaves the colon and the blank at
    // the end.
    QTest::newRow("api error without response") << 2 << "OpenAI API error (-1): ";
    QTest::newRow("invalid response") << 3 << "Anthropic returned an unexpected response format.";
    QTest::newRow("missing fields") << 4 << "LLM response missing required fields";
}

void TestLLMParser::errorDescriptions()
{
    QFETCH(int, which);
    QFETCH(QString, description);
    // Both error types convert to LLMFailure, so one array can hold them and one call checks their
    // descriptions.
    const LLMFailure failures[] = {
        LLMError::noAPIKey(QStringLiteral("Groq")),
        LLMError::apiError(QStringLiteral("Groq"), 429, QStringLiteral("slow down")),
        LLMError::apiError(QStringLiteral("OpenAI"), -1, QString()),
        LLMError::invalidResponse(QStringLiteral("Anthropic")),
        LLMParseError::missingFields(),
    };
    QCOMPARE(failures[which].description(), description);
}

void TestLLMParser::apiErrorKeepsTheWholeBody()
{
    const QString body = QString(1000, QLatin1Char('x'));
    const LLMError error = LLMError::apiError(QStringLiteral("Groq"), 500, body);
    // As with a parse error, the stored body is complete and only the description stops after 200
    // characters.
    QCOMPARE(error.body(), body);
    QCOMPARE(error.status(), 500);
    QCOMPARE(error.description(), QStringLiteral("Groq API error (500): ") + QString(200, QLatin1Char('x')));
}

void TestLLMParser::charactersAreUserPerceived()
{
    // A family emoji is several code points joined; "é" here is e + a combining accent.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    const QString accent = QStringLiteral("e\u0301");
    QString body;
    // One round adds two visible characters but ten UTF-16 units: eight for the family and two for
    // the accented letter. The text thus has 300 characters in 1500 units.
    for (int i = 0; i < 150; ++i)
        body += family + accent;
    QCOMPARE(ModelRequest::characterCount(body), 300);
    // 200 characters are 100 whole rounds, or 1000 units. Cutting at 200 units instead would keep
    // only 20 rounds, which is 40 characters.
    const QString shown = ModelRequest::leadingCharacters(body, 200);
    QCOMPARE(ModelRequest::characterCount(shown), 200);
    QVERIFY(body.startsWith(shown));
    // The 200th character is an accented letter, so this fails if the cut separates the accent
    // from its e.
    QVERIFY(shown.endsWith(accent));
    QCOMPARE(ModelRequest::leadingCharacters(QStringLiteral("short"), 200), QStringLiteral("short"));
}

QTEST_GUILESS_MAIN(TestLLMParser)
#include "tst_llmparser.moc"
