#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

// One step of a multi-step action plan. A tagged value: only the fields of
// the current type carry meaning.
struct RodazAction {
    // In the order the plan format declares them; the names are the JSON
    // "type" texts.
    enum class Type { executeScript, pressKey, typeText, moveMouse, click, drag, wait, takeScreenshot };

    Type type = Type::takeScreenshot;
    // executeScript; scriptType stays free text until the step runs.
    QString script;
    QString scriptType;
    // pressKey: a mac virtual key code and the modifier keys held with it.
    qint64 keyCode = 0;
    bool command = false;
    bool shift = false;
    bool option = false;
    bool control = false;
    // typeText
    QString text;
    // moveMouse, click (desktop coordinates)
    double x = 0;
    double y = 0;
    // click: any text; the executor clicks right only for "right".
    QString button = QStringLiteral("left");
    qint64 clickCount = 1;
    // drag
    double fromX = 0;
    double fromY = 0;
    double toX = 0;
    double toY = 0;
    // wait
    double seconds = 0;

    static RodazAction executeScript(const QString &script, const QString &scriptType);
    static RodazAction pressKey(qint64 keyCode, bool command = false, bool shift = false, bool option = false,
                                bool control = false);
    static RodazAction typeText(const QString &text);
    static RodazAction moveMouse(double x, double y);
    static RodazAction click(double x, double y, const QString &button = QStringLiteral("left"), qint64 clickCount = 1);
    static RodazAction drag(double fromX, double fromY, double toX, double toY);
    static RodazAction wait(double seconds);
    static RodazAction takeScreenshot();

    // The "type" text of a kind, and the kind of a text (exact, case included).
    static QString typeName(Type type);
    static std::optional<Type> typeFromName(const QString &name);

    // The one-line form used in approvals, records and logs, e.g.
    // typeText(text: "hi"); a key press names its keys as the user knows
    // them: pressKey(Ctrl+Return).
    QString description() const;
    // The keys of a pressKey, as pressed on Linux: "Ctrl+Shift+T", "Esc".
    QString keysText() const;
    // A number as description() writes it: the shortest form that reads back
    // the same, always with a fraction (2 as 2.0, 0.25 as 0.25).
    static QString numberText(double value);

    // "type" and every value of the kind, the optional ones included.
    QJsonObject toJson() const;

    friend bool operator==(const RodazAction &a, const RodazAction &b);
};

// Why a plan document could not be read. Reading is all or nothing: the
// first offending value stops it.
struct RodazActionPlanError {
    enum class Kind {
        notJson,      // not a JSON document, or not an object
        missing,      // a required key is absent
        null,         // a required key holds null
        wrongType,    // a value of another JSON type
        doesNotFit,   // a number that is no 64-bit integer
        unknownType,  // an action "type" that is none of the eight names
    };
    Kind kind = Kind::notJson;
    // Where: "explanation", "actions", "actions[2].keyCode", ...
    QString path;
    // What was found, in words; for unknownType "Unknown action type: <text>".
    QString detail;

    // The sentence a user may read; names the place and the reason.
    QString description() const;
};

// An ordered list of steps the planner model wrote, with its explanation.
struct RodazActionPlan {
    QString explanation;
    QList<RodazAction> actions;
    std::optional<QString> reasoning;

    using ReadResult = std::variant<RodazActionPlan, RodazActionPlanError>;

    // Reads a plan from UTF-8 JSON text. Integers keep all 64 bits; a
    // Boolean is only true or false.
    static ReadResult fromJson(const QByteArray &json);
    static ReadResult fromJson(const QJsonObject &object);

    QJsonObject toJson() const;

    // The one-line forms of the steps, joined with line feeds.
    QString stepsText() const;

    friend bool operator==(const RodazActionPlan &a, const RodazActionPlan &b) = default;
};
