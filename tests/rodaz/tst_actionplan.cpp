// The action-plan document: strict, all-or-nothing reading, writing back,
// and the one-line form of each step.

#include "Services/Rodaz/RodazActionPlan.h"

#include <QJsonDocument>
#include <QtTest>

// Lets the test tables carry these types in their columns, which pass through QVariant. The macro
// has to stand outside any namespace.
Q_DECLARE_METATYPE(RodazActionPlan)
Q_DECLARE_METATYPE(RodazAction)

namespace {

using Kind = RodazActionPlanError::Kind;

// Puts the steps, already joined by commas, into a complete plan. An empty argument gives an empty
// actions array.
QByteArray planWith(const QByteArray &actions)
{
    return R"({"explanation":"Does it.","actions":[)" + actions + "]}";
}

// The expected counterpart of planWith. Both use the same explanation, and the comparison fails if
// one is changed alone.
RodazActionPlan plan(QList<RodazAction> actions, std::optional<QString> reasoning = std::nullopt)
{
    return RodazActionPlan{QStringLiteral("Does it."), std::move(actions), std::move(reasoning)};
}

} // namespace

// Qt Test runs the private slots as tests and pairs each one with the slot of the same name ending
// in _data, once per row. A renamed test needs its table renamed too.
class TestActionPlan : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsValidPlans_data();
    void readsValidPlans();
    void rejectsWholePlan_data();
    void rejectsWholePlan();
    void writesEveryValueBack();
    void oneLineForms_data();
    void oneLineForms();
};

void TestActionPlan::readsValidPlans_data()
{
    // Column names and types have to match the QFETCH lines of the test that reads them.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<RodazActionPlan>("expected");

    // A null reasoning reads the same as an absent one: the expected plan has no reasoning at all.
    QTest::newRow("no steps, null reasoning") << QByteArray(R"({"explanation":"Does it.","actions":[],"reasoning":null})")
                                              << plan({});
    QTest::newRow("reasoning and unknown plan keys")
        << QByteArray(R"({"explanation":"Does it.","actions":[],"reasoning":"Why.","extra":[1,2]})")
        << plan({}, QStringLiteral("Why."));
    // A modifier that is left out and one that is null both read as false.
    QTest::newRow("pressKey defaults, null modifier")
        << planWith(R"({"type":"pressKey","keyCode":36},{"type":"pressKey","keyCode":45,"command":true,"shift":null})")
        << plan({RodazAction::pressKey(36), RodazAction::pressKey(45, true)});
    // The first click names neither button nor count and gets "left" and 1; its "text" key belongs
    // to another kind of step and is passed over. The second shows that "Right" keeps its capital.
    QTest::newRow("click defaults and foreign keys ignored")
        << planWith(R"({"type":"click","x":400,"y":300,"text":"ignored"},{"type":"click","x":1.5,"y":2,"button":"Right","clickCount":2})")
        << plan({RodazAction::click(400, 300), RodazAction::click(1.5, 2, QStringLiteral("Right"), 2)});
    // Reading checks types, not ranges, so code that carries out a plan can meet a negative wait
    // or click count.
    QTest::newRow("negative and large values pass unchecked")
        << planWith(R"({"type":"wait","seconds":-2},{"type":"pressKey","keyCode":70000},{"type":"click","x":0,"y":0,"clickCount":-3})")
        << plan({RodazAction::wait(-2), RodazAction::pressKey(70000), RodazAction::click(0, 0, QStringLiteral("left"), -3)});
    // A double cannot hold this number and would round it to 9007199254740992, so the key code
    // must not pass through one on its way in.
    QTest::newRow("2^53+1 kept exactly")
        << planWith(R"({"type":"pressKey","keyCode":9007199254740993})")
        << plan({RodazAction::pressKey(9007199254740993LL)});
    // The largest value accepted here is one below the one that rejectsWholePlan_data expects to
    // fail.
    QTest::newRow("64-bit extremes")
        << planWith(R"({"type":"pressKey","keyCode":-9223372036854775808},{"type":"pressKey","keyCode":9223372036854775807})")
        << plan({RodazAction::pressKey(std::numeric_limits<qint64>::min()),
                 RodazAction::pressKey(std::numeric_limits<qint64>::max())});
    // Covers the kinds that the rows above leave out; pressKey, click and wait are tested there.
    QTest::newRow("every kind")
        << planWith(R"({"type":"executeScript","script":"xdg-open ~","scriptType":"shellScript"},)"
                    R"({"type":"typeText","text":"hello"},{"type":"moveMouse","x":100,"y":200.5},)"
                    R"({"type":"drag","fromX":0,"fromY":0,"toX":100,"toY":100},{"type":"takeScreenshot"})")
        << plan({RodazAction::executeScript(QStringLiteral("xdg-open ~"), QStringLiteral("shellScript")),
                 RodazAction::typeText(QStringLiteral("hello")), RodazAction::moveMouse(100, 200.5),
                 RodazAction::drag(0, 0, 100, 100), RodazAction::takeScreenshot()});
}

void TestActionPlan::readsValidPlans()
{
    QFETCH(QByteArray, json);
    QFETCH(RodazActionPlan, expected);
    const auto result = RodazActionPlan::fromJson(json);
    // Checked before std::get, which would throw on a failed read and hide the error's own
    // description.
    if (const auto *failure = std::get_if<RodazActionPlanError>(&result))
        QFAIL(qPrintable(failure->description()));
    const RodazActionPlan &read = std::get<RodazActionPlan>(result);
    // Sizes are compared first, so the loop below can index both lists safely.
    QCOMPARE(read.actions.size(), expected.actions.size());
    // Comparing the one-line forms step by step makes a mismatch readable in the test output. The
    // full comparison after it also covers the explanation and the reasoning.
    for (qsizetype i = 0; i < read.actions.size(); ++i)
        QCOMPARE(read.actions.at(i).description(), expected.actions.at(i).description());
    QVERIFY(read == expected);
}

void TestActionPlan::rejectsWholePlan_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("detail"); // a part of the description

    // 36.5 is a number, so the kind is doesNotFit and not wrongType; it just has no place in an
    // integer.
    QTest::newRow("fraction in a key code") << planWith(R"({"type":"pressKey","keyCode":36.5})") << int(Kind::doesNotFit)
                                            << "actions[0].keyCode" << "36.5";
    // This is 2^63, one more than a signed 64-bit integer can hold. It must be refused, not
    // rounded or wrapped.
    QTest::newRow("key code past 64 bits") << planWith(R"({"type":"pressKey","keyCode":9223372036854775808})")
                                           << int(Kind::doesNotFit) << "actions[0].keyCode" << "integer";
    QTest::newRow("key code as text") << planWith(R"({"type":"pressKey","keyCode":"36"})") << int(Kind::wrongType)
                                      << "actions[0].keyCode" << "found text";
    QTest::newRow("1 is no Boolean") << planWith(R"({"type":"pressKey","keyCode":36,"command":1})")
                                     << int(Kind::wrongType) << "actions[0].command" << "a Boolean";
    QTest::newRow("\"true\" is no Boolean") << planWith(R"({"type":"pressKey","keyCode":36,"shift":"true"})")
                                            << int(Kind::wrongType) << "actions[0].shift" << "a Boolean";
    QTest::newRow("number for text") << planWith(R"({"type":"typeText","text":5})") << int(Kind::wrongType)
                                     << "actions[0].text" << "found a number";
    // A default stands in for a missing key, not for a bad value: clickCount may be left out, but
    // 1.5 rejects the plan.
    QTest::newRow("wrong-typed optional key") << planWith(R"({"type":"click","x":1,"y":2,"clickCount":1.5})")
                                              << int(Kind::doesNotFit) << "actions[0].clickCount" << "1.5";
    // Type names are matched with their case, so "PressKey" is as unknown as "scroll".
    QTest::newRow("type name with a capital") << planWith(R"({"type":"PressKey","keyCode":36})")
                                              << int(Kind::unknownType) << "actions[0].type"
                                              << "Unknown action type: PressKey";
    QTest::newRow("unknown type name") << planWith(R"({"type":"scroll"})") << int(Kind::unknownType) << "actions[0].type"
                                       << "Unknown action type: scroll";
    // Two good steps before the bad one don't save the plan. Indexes count from 0, so the third
    // step is actions[2].
    QTest::newRow("bad third action") << planWith(R"({"type":"wait","seconds":1},{"type":"takeScreenshot"},{"type":"typeText"})")
                                      << int(Kind::missing) << "actions[2].text" << "missing";
    // Null in a required key has its own kind, apart from missing, whereas a null modifier is
    // accepted as false.
    QTest::newRow("null required key") << planWith(R"({"type":"moveMouse","x":null,"y":1})") << int(Kind::null)
                                       << "actions[0].x" << "null";
    QTest::newRow("missing type") << planWith(R"({"keyCode":36})") << int(Kind::missing) << "actions[0].type" << "missing";
    // The path stops at the element, as there is no key inside it to name.
    QTest::newRow("element not an object") << planWith(R"({"type":"takeScreenshot"},3)") << int(Kind::wrongType)
                                           << "actions[1]" << "an object";
    QTest::newRow("actions not an array") << QByteArray(R"({"explanation":"x","actions":{}})") << int(Kind::wrongType)
                                          << "actions" << "an array";
    QTest::newRow("no explanation") << QByteArray(R"({"actions":[]})") << int(Kind::missing) << "explanation"
                                    << "missing";
    QTest::newRow("reasoning not text") << QByteArray(R"({"explanation":"x","actions":[],"reasoning":7})")
                                        << int(Kind::wrongType) << "reasoning" << "a number";
    QTest::newRow("not JSON") << QByteArray("{\"explanation\":") << int(Kind::notJson) << "" << "offset";
    // Valid JSON whose top level isn't an object shares the kind of broken JSON, so the detail
    // text is what tells the two rows apart.
    QTest::newRow("not an object") << QByteArray("[]") << int(Kind::notJson) << "" << "object";
}

void TestActionPlan::rejectsWholePlan()
{
    QFETCH(QByteArray, json);
    QFETCH(int, kind);
    QFETCH(QString, path);
    QFETCH(QString, detail);
    const auto result = RodazActionPlan::fromJson(json);
    const auto *failure = std::get_if<RodazActionPlanError>(&result);
    // Stops the test here if a plan was read, because the lines below follow the pointer.
    QVERIFY2(failure, "a plan was read");
    QCOMPARE(int(failure->kind), kind);
    QCOMPARE(failure->path, path);
    QVERIFY2(failure->description().contains(detail), qPrintable(failure->description()));
    // Errors about the document as a whole carry an empty path, so there is nothing to look for in
    // their text.
    if (!path.isEmpty())
        QVERIFY(failure->description().contains(path));
}

void TestActionPlan::writesEveryValueBack()
{
    // Both steps leave out their optional keys, so the values checked below can come only from the
    // defaults.
    const auto read = RodazActionPlan::fromJson(planWith(R"({"type":"click","x":400,"y":300},{"type":"pressKey","keyCode":36})"));
    const RodazActionPlan plan = std::get<RodazActionPlan>(read);
    const QJsonObject written = plan.toJson();
    // An absent reasoning is left out of the output altogether, not written as null.
    QVERIFY(!written.contains(QStringLiteral("reasoning")));
    const QJsonObject click = written.value(QStringLiteral("actions")).toArray().at(0).toObject();
    QCOMPARE(click.value(QStringLiteral("button")).toString(), QStringLiteral("left"));
    QCOMPARE(click.value(QStringLiteral("clickCount")).toInteger(), 1);
    const QJsonObject key = written.value(QStringLiteral("actions")).toArray().at(1).toObject();
    // A missing key would give an undefined value, which is not equal to false. The flags must
    // therefore be written even when unset.
    for (const char *flag : {"command", "shift", "option", "control"})
        QCOMPARE(key.value(QLatin1String(flag)), QJsonValue(false));
    // Comparing the whole object also proves that a step without arguments writes no key besides
    // its type.
    const QJsonObject screenshot{{QStringLiteral("type"), QStringLiteral("takeScreenshot")}};
    QCOMPARE(RodazAction::takeScreenshot().toJson(), screenshot);

    // Goes out to JSON text and back with a key code of 2^53+1, so a loss of precision in either
    // direction shows. Reasoning is set this time, to cover the case where it is written.
    RodazActionPlan large = plan;
    large.actions = {RodazAction::pressKey(9007199254740993LL)};
    large.reasoning = QStringLiteral("r");
    const auto again = RodazActionPlan::fromJson(QJsonDocument(large.toJson()).toJson());
    QVERIFY(std::get<RodazActionPlan>(again) == large);
}

void TestActionPlan::oneLineForms_data()
{
    QTest::addColumn<RodazAction>("action");
    QTest::addColumn<QString>("line");

    // Keys read as a person knows them, with Command as the Ctrl it acts as.
    QTest::newRow("pressKey") << RodazAction::pressKey(36, true) << "pressKey(Ctrl+Return)";
    QTest::newRow("pressKey alone") << RodazAction::pressKey(53) << "pressKey(Esc)";
    // Four flags give three names, since command and control both show as Ctrl, which appears
    // once.
    QTest::newRow("pressKey with every modifier") << RodazAction::pressKey(17, true, true, true, true)
                                                  << "pressKey(Ctrl+Alt+Shift+T)";
    // A key code without a known name falls back to its number.
    QTest::newRow("pressKey outside the table") << RodazAction::pressKey(70000) << "pressKey(key code 70000)";
    // Quotes and the line break are escaped, so a script of several lines still fits on one.
    QTest::newRow("executeScript") << RodazAction::executeScript(QStringLiteral("echo \"hi\"\nls"), QStringLiteral("shellScript"))
                                   << R"(executeScript(script: "echo \"hi\"\nls", scriptType: "shellScript"))";
    // The text holds a single backslash; the raw string on the right shows it doubled by the
    // escaping.
    QTest::newRow("typeText") << RodazAction::typeText(QStringLiteral("a\\b")) << R"(typeText(text: "a\\b"))";
    // Whole numbers get ".0" and fractions stay as they are: 100 becomes 100.0, and 200.25 is
    // unchanged.
    QTest::newRow("moveMouse") << RodazAction::moveMouse(100, 200.25) << "moveMouse(x: 100.0, y: 200.25)";
    QTest::newRow("click") << RodazAction::click(400, 0.1, QStringLiteral("right"), 2)
                           << R"(click(x: 400.0, y: 0.1, button: "right", clickCount: 2))";
    // Very large values switch to exponent form and get no ".0", and 0.3 is shown in its short
    // form without rounding noise.
    QTest::newRow("drag") << RodazAction::drag(-1, 0, 1e20, 0.3) << "drag(fromX: -1.0, fromY: 0.0, toX: 1e+20, toY: 0.3)";
    QTest::newRow("wait") << RodazAction::wait(1) << "wait(seconds: 1.0)";
    QTest::newRow("takeScreenshot") << RodazAction::takeScreenshot() << "takeScreenshot";
}

void TestActionPlan::oneLineForms()
{
    QFETCH(RodazAction, action);
    QFETCH(QString, line);
    QCOMPARE(action.description(), line);
}

// Runs on a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestActionPlan)
#include "tst_actionplan.moc"
