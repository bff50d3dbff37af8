/*
 * Turns the JSON text of an action plan into typed steps and back, and renders steps as one-line
 * text for people to read. The byte form of fromJson() parses the document and hands its object to
 * the other form, which reads the top-level keys through a Reader and passes each array entry to
 * readAction(). The first failing read ends the whole reading, and its error, carrying the path of
 * the value, is returned in place of a plan. On the way out, description(), toJson() and the
 * comparison of steps switch on the step's type and look at the fields of that type alone.
 */
#include "Services/Rodaz/RodazActionPlan.h"

#include "Core/MacKeymap.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QLocale>
#include <QMetaType>
#include <QVariant>

#include <array>
#include <cmath>

namespace {

using Type = RodazAction::Type;

// Both directions use this one table: typeName() writes from it and typeFromName() reads from it,
// so a name cannot differ between the two. A new Type needs an entry here as well; without it
// typeName() gives an empty text and reading rejects the kind as unknown.
constexpr std::array kTypeNames{
    std::pair{Type::executeScript, "executeScript"}, std::pair{Type::pressKey, "pressKey"},
    std::pair{Type::typeText, "typeText"},           std::pair{Type::moveMouse, "moveMouse"},
    std::pair{Type::click, "click"},                 std::pair{Type::drag, "drag"},
    std::pair{Type::wait, "wait"},                   std::pair{Type::takeScreenshot, "takeScreenshot"},
};

// --- one-line form -------------------------------------------------------------

// A text in double quotes, with quotes, backslashes and control characters
// escaped so that the form stays on one line.
QString quoted(const QString &text)
{
    // Example: the three characters a, double quote, line feed come out as "a\"\n", quotes
    // included. The backslash has to be escaped too, or a typed backslash followed by n would look
    // the same as a real line feed.
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
                out += QStringLiteral("\\u{%1}").arg(c.unicode(), 0, 16);
            else
                out += c;
        }
    }
    return out + u'"';
}

// The shortest decimal form that reads back to the same value, always with a
// fraction (100 reads 100.0); very large and very small values in exponent form.
QString decimal(double value)
{
    // Zero is excluded first because it is below 1e-4 and would otherwise take the exponent
    // branch; it should read 0.0. The sign plays no part in the choice: 1e16 and -1e16 both go to
    // exponent form, and 0.00005 reads 5e-05.
    const double magnitude = std::abs(value);
    if (magnitude != 0 && (magnitude >= 1e16 || magnitude < 1e-4))
        return QString::number(value, 'g', QLocale::FloatingPointShortest);
    // The 'f' format never uses an exponent, so a missing point means a whole number: 100 gives
    // "100" and gets ".0", while 0.25 is left as it is.
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

// --- strict reading --------------------------------------------------------------

using Failure = std::optional<RodazActionPlanError>;

// Words for error messages. Null ends up in the default branch; a keyed value is stopped by
// Reader::present() before that, but a null entry in the actions array does get here and is
// reported as another kind of value.
QString kindName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool: return QStringLiteral("a Boolean");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::String: return QStringLiteral("text");
    case QJsonValue::Array: return QStringLiteral("an array");
    case QJsonValue::Object: return QStringLiteral("an object");
    default: return QStringLiteral("another kind of value");
    }
}

RodazActionPlanError error(RodazActionPlanError::Kind kind, const QString &path, const QString &detail)
{
    return RodazActionPlanError{kind, path, detail};
}

// Example: a keyCode given as "36" in quotes yields "expected an integer but found text". The
// expected words are taken as Latin-1, so keep the literals passed here to plain ASCII.
RodazActionPlanError wrongType(const QString &path, const char *expected, const QJsonValue &value)
{
    return error(RodazActionPlanError::Kind::wrongType, path,
                 QStringLiteral("expected %1 but found %2").arg(QLatin1String(expected), kindName(value)));
}

// Reads the keys of one object; every failure names its path.
class Reader
{
public:
    Reader(const QJsonObject &object, QString prefix)
        : m_object(object)
        , m_prefix(std::move(prefix))
    {
    }

    // Joins without adding a separator, so the prefix must bring its own dot: "actions[2]." and
    // "keyCode" make "actions[2].keyCode".
    QString path(const QString &key) const { return m_prefix + key; }

    // The value of a required key; fails when it is absent or null.
    Failure present(const QString &key, QJsonValue *out) const
    {
        // Absent and null are kept apart because they are different error kinds, although both end
        // in the same sentence for the user. *out is written only on success, and the typed
        // readers below rely on this check for their required keys.
        const auto found = m_object.constFind(key);
        if (found == m_object.constEnd())
            return error(RodazActionPlanError::Kind::missing, path(key), QStringLiteral("no value"));
        if (found->isNull())
            return error(RodazActionPlanError::Kind::null, path(key), QStringLiteral("found null"));
        *out = *found;
        return std::nullopt;
    }

    // Whether an optional key holds a value (absent and null do not).
    bool has(const QString &key) const
    {
        // QJsonObject::value() gives an undefined value for an absent key, which isNull() does not
        // cover, so both tests are needed.
        const QJsonValue value = m_object.value(key);
        return !value.isUndefined() && !value.isNull();
    }

    Failure text(const QString &key, QString *out) const
    {
        // Nothing is converted: a number where text is expected is an error, not its digits. An
        // empty text counts as a value and is accepted.
        QJsonValue value;
        if (auto failure = present(key, &value))
            return failure;
        if (!value.isString())
            return wrongType(path(key), "text", value);
        *out = value.toString();
        return std::nullopt;
    }

    Failure number(const QString &key, double *out) const
    {
        // Qt reports every JSON number as a double here, so 100 and 100.5 both pass. A whole
        // number becomes a double as well, which is right for coordinates and seconds but not for
        // values that need all 64 bits; those go through integer().
        QJsonValue value;
        if (auto failure = present(key, &value))
            return failure;
        if (!value.isDouble())
            return wrongType(path(key), "a number", value);
        *out = value.toDouble();
        return std::nullopt;
    }

    // A JSON number without fraction that fits 64 bits. The JSON reader keeps
    // such numbers as integers, never through a double.
    Failure integer(const QString &key, qint64 *out) const
    {
        QJsonValue value;
        if (auto failure = present(key, &value))
            return failure;
        if (!value.isDouble())
            return wrongType(path(key), "an integer", value);
        const QVariant variant = value.toVariant();
        if (variant.typeId() != QMetaType::LongLong)
            return error(RodazActionPlanError::Kind::doesNotFit, path(key),
                         QStringLiteral("the number %1 is no 64-bit integer")
                             .arg(QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest)));
        *out = variant.toLongLong();
        return std::nullopt;
    }

    Failure boolean(const QString &key, bool *out) const
    {
        // Only true and false pass; 0, 1 and "true" are wrong types.
        QJsonValue value;
        if (auto failure = present(key, &value))
            return failure;
        if (!value.isBool())
            return wrongType(path(key), "a Boolean", value);
        *out = value.toBool();
        return std::nullopt;
    }

    // Optional keys: absent or null leave *out at its default.
    Failure optionalBoolean(const QString &key, bool *out) const { return has(key) ? boolean(key, out) : std::nullopt; }
    Failure optionalText(const QString &key, QString *out) const { return has(key) ? text(key, out) : std::nullopt; }
    // Optional means that the key may be left out, not that a bad value is forgiven: "clickCount":
    // "2" fails the whole plan instead of falling back to the default of 1.
    Failure optionalInteger(const QString &key, qint64 *out) const { return has(key) ? integer(key, out) : std::nullopt; }

private:
    // Held by value, so a Reader does not depend on the caller's object staying alive. Qt shares
    // the data between copies, which keeps this cheap.
    QJsonObject m_object;
    // Empty for the top-level object, otherwise the place of the object with its trailing dot.
    QString m_prefix;
};

// Stops at the first failing read.
#define READ(expr)                                                                                                     \
    do {                                                                                                               \
        if (auto failure_ = (expr))                                                                                    \
            return *failure_;                                                                                          \
    } while (false)

// Reads one entry of the actions array. The type comes first because it decides which other keys
// are required; keys that belong to other kinds are not looked at, so a wait step with a stray
// "text" still reads. The prefix must end in a dot, as the Reader adds none.
std::variant<RodazAction, RodazActionPlanError> readAction(const QJsonObject &object, const QString &prefix)
{
    const Reader in(object, prefix);
    QString typeText;
    READ(in.text(QStringLiteral("type"), &typeText));
    const std::optional<Type> type = RodazAction::typeFromName(typeText);
    if (!type)
        return error(RodazActionPlanError::Kind::unknownType, in.path(QStringLiteral("type")),
                     QStringLiteral("Unknown action type: ") + typeText);

    // Starts with the defaults of the struct, and an optional key that is absent leaves them in
    // place: a click without "button" and "clickCount" becomes one left click.
    RodazAction action;
    action.type = *type;
    switch (*type) {
    case Type::executeScript:
        READ(in.text(QStringLiteral("script"), &action.script));
        READ(in.text(QStringLiteral("scriptType"), &action.scriptType));
        break;
    // The code is required and the four modifiers are optional. Any 64-bit code is accepted at
    // this point; one that the key table does not know is dealt with when the step is shown, in
    // keysText().
    case Type::pressKey:
        READ(in.integer(QStringLiteral("keyCode"), &action.keyCode));
        READ(in.optionalBoolean(QStringLiteral("command"), &action.command));
        READ(in.optionalBoolean(QStringLiteral("shift"), &action.shift));
        READ(in.optionalBoolean(QStringLiteral("option"), &action.option));
        READ(in.optionalBoolean(QStringLiteral("control"), &action.control));
        break;
    case Type::typeText: READ(in.text(QStringLiteral("text"), &action.text)); break;
    case Type::moveMouse:
        READ(in.number(QStringLiteral("x"), &action.x));
        READ(in.number(QStringLiteral("y"), &action.y));
        break;
    case Type::click:
        READ(in.number(QStringLiteral("x"), &action.x));
        READ(in.number(QStringLiteral("y"), &action.y));
        READ(in.optionalText(QStringLiteral("button"), &action.button));
        READ(in.optionalInteger(QStringLiteral("clickCount"), &action.clickCount));
        break;
    // All four ends are required. The zeros in the struct do not stand in for a missing
    // coordinate, which is reported as an error.
    case Type::drag:
        READ(in.number(QStringLiteral("fromX"), &action.fromX));
        READ(in.number(QStringLiteral("fromY"), &action.fromY));
        READ(in.number(QStringLiteral("toX"), &action.toX));
        READ(in.number(QStringLiteral("toY"), &action.toY));
        break;
    case Type::wait: READ(in.number(QStringLiteral("seconds"), &action.seconds)); break;
    case Type::takeScreenshot: break;
    }
    return action;
}

} // namespace

// --- RodazAction -------------------------------------------------------------------

RodazAction RodazAction::executeScript(const QString &script, const QString &scriptType)
{
    // The factories set the type and the fields that belong to it, and leave the rest at their
    // defaults. Those leftovers have no effect on description(), toJson() or equality.
    RodazAction a;
    a.type = Type::executeScript;
    a.script = script;
    a.scriptType = scriptType;
    return a;
}

RodazAction RodazAction::pressKey(qint64 keyCode, bool command, bool shift, bool option, bool control)
{
    RodazAction a;
    a.type = Type::pressKey;
    a.keyCode = keyCode;
    a.command = command;
    a.shift = shift;
    a.option = option;
    a.control = control;
    return a;
}

RodazAction RodazAction::typeText(const QString &text)
{
    RodazAction a;
    a.type = Type::typeText;
    a.text = text;
    return a;
}

RodazAction RodazAction::moveMouse(double x, double y)
{
    RodazAction a;
    a.type = Type::moveMouse;
    a.x = x;
    a.y = y;
    return a;
}

RodazAction RodazAction::click(double x, double y, const QString &button, qint64 clickCount)
{
    RodazAction a;
    a.type = Type::click;
    a.x = x;
    a.y = y;
    a.button = button;
    a.clickCount = clickCount;
    return a;
}

RodazAction RodazAction::drag(double fromX, double fromY, double toX, double toY)
{
    RodazAction a;
    a.type = Type::drag;
    a.fromX = fromX;
    a.fromY = fromY;
    a.toX = toX;
    a.toY = toY;
    return a;
}

RodazAction RodazAction::wait(double seconds)
{
    RodazAction a;
    a.type = Type::wait;
    a.seconds = seconds;
    return a;
}

RodazAction RodazAction::takeScreenshot()
{
    // The struct already defaults to this type; setting it here keeps the factory right if that
    // default changes.
    RodazAction a;
    a.type = Type::takeScreenshot;
    return a;
}

QString RodazAction::typeName(Type type)
{
    for (const auto &[value, name] : kTypeNames) {
        if (value == type)
            return QLatin1String(name);
    }
    // Reached for a value without a table entry; callers get an empty text and no error.
    return QString();
}

std::optional<RodazAction::Type> RodazAction::typeFromName(const QString &name)
{
    // An exact comparison, so "Click" or "click " finds nothing and readAction() reports an
    // unknown type.
    for (const auto &[value, text] : kTypeNames) {
        if (name == QLatin1String(text))
            return value;
    }
    return std::nullopt;
}

QString RodazAction::numberText(double value) { return decimal(value); }

QString RodazAction::keysText() const
{
    // Command acts as Ctrl on Linux, as the executor presses it.
    QStringList keys;
    // Both flags lead to one Ctrl, so a step with command and control held shows it once. The
    // order is fixed as Ctrl, Alt, Shift, whatever the order in the JSON.
    if (command || control)
        keys.append(QStringLiteral("Ctrl"));
    if (option)
        keys.append(QStringLiteral("Alt"));
    if (shift)
        keys.append(QStringLiteral("Shift"));
    // The range is tested before the cast because quint16 would wrap: 65572 would turn into 36 and
    // be shown as a different key from the one in the plan.
    const std::optional<MacKeymap::Key> key = keyCode >= 0 && keyCode <= 0xFFFF
        ? MacKeymap::fromMacCode(quint16(keyCode))
        : std::nullopt;
    // An unknown or out-of-range code is still shown, by its number: Ctrl+key code 70000.
    keys.append(key ? QString::fromLatin1(key->name) : QStringLiteral("key code %1").arg(keyCode));
    return keys.join(u'+');
}

QString RodazAction::description() const
{
    // Builds the labelled form shared by most kinds: a wait of one second gives wait(seconds:
    // 1.0). Values arrive already formatted, so texts must go through quoted() first to keep the
    // result on one line.
    const auto form = [this](std::initializer_list<std::pair<const char *, QString>> values) {
        QStringList parts;
        for (const auto &[label, value] : values)
            parts.append(QLatin1String(label) + QStringLiteral(": ") + value);
        return typeName(type) + u'(' + parts.join(QStringLiteral(", ")) + u')';
    };
    switch (type) {
    case Type::executeScript: return form({{"script", quoted(script)}, {"scriptType", quoted(scriptType)}});
    case Type::pressKey: return typeName(type) + u'(' + keysText() + u')';
    case Type::typeText: return form({{"text", quoted(text)}});
    case Type::moveMouse: return form({{"x", decimal(x)}, {"y", decimal(y)}});
    case Type::click:
        return form({{"x", decimal(x)},
                     {"y", decimal(y)},
                     {"button", quoted(button)},
                     {"clickCount", QString::number(clickCount)}});
    case Type::drag:
        return form({{"fromX", decimal(fromX)}, {"fromY", decimal(fromY)}, {"toX", decimal(toX)}, {"toY", decimal(toY)}});
    case Type::wait: return form({{"seconds", decimal(seconds)}});
    case Type::takeScreenshot: return typeName(type);
    }
    // Reached only when the type holds a value outside the enum. With no default branch in the
    // switch, compilers can warn about a newly added kind that has no case.
    return typeName(type);
}

QJsonObject RodazAction::toJson() const
{
    // The optional values are written even when they equal their defaults, so the stored step does
    // not depend on what those defaults are later.
    QJsonObject o{{QStringLiteral("type"), typeName(type)}};
    switch (type) {
    case Type::executeScript:
        o.insert(QStringLiteral("script"), script);
        o.insert(QStringLiteral("scriptType"), scriptType);
        break;
    case Type::pressKey:
        // Goes in as a 64-bit integer and not as a double, so that integer() accepts it again when
        // the JSON is read back.
        o.insert(QStringLiteral("keyCode"), keyCode);
        o.insert(QStringLiteral("command"), command);
        o.insert(QStringLiteral("shift"), shift);
        o.insert(QStringLiteral("option"), option);
        o.insert(QStringLiteral("control"), control);
        break;
    case Type::typeText: o.insert(QStringLiteral("text"), text); break;
    case Type::moveMouse:
        o.insert(QStringLiteral("x"), x);
        o.insert(QStringLiteral("y"), y);
        break;
    case Type::click:
        o.insert(QStringLiteral("x"), x);
        o.insert(QStringLiteral("y"), y);
        o.insert(QStringLiteral("button"), button);
        o.insert(QStringLiteral("clickCount"), clickCount);
        break;
    case Type::drag:
        o.insert(QStringLiteral("fromX"), fromX);
        o.insert(QStringLiteral("fromY"), fromY);
        o.insert(QStringLiteral("toX"), toX);
        o.insert(QStringLiteral("toY"), toY);
        break;
    case Type::wait: o.insert(QStringLiteral("seconds"), seconds); break;
    case Type::takeScreenshot: break;
    }
    return o;
}

bool operator==(const RodazAction &a, const RodazAction &b)
{
    // The type has to match before any field is compared, because it says which fields count. Two
    // waits of equal length are equal even if their unused fields differ. Numbers are compared
    // exactly, with no tolerance.
    if (a.type != b.type)
        return false;
    switch (a.type) {
    case Type::executeScript: return a.script == b.script && a.scriptType == b.scriptType;
    case Type::pressKey:
        return a.keyCode == b.keyCode && a.command == b.command && a.shift == b.shift && a.option == b.option
            && a.control == b.control;
    case Type::typeText: return a.text == b.text;
    case Type::moveMouse: return a.x == b.x && a.y == b.y;
    case Type::click: return a.x == b.x && a.y == b.y && a.button == b.button && a.clickCount == b.clickCount;
    case Type::drag: return a.fromX == b.fromX && a.fromY == b.fromY && a.toX == b.toX && a.toY == b.toY;
    case Type::wait: return a.seconds == b.seconds;
    case Type::takeScreenshot: return true;
    }
    return false;
}

// --- RodazActionPlanError ---------------------------------------------------------------

QString RodazActionPlanError::description() const
{
    // The path is empty when the document as a whole failed, and then the detail stands alone.
    // Otherwise both appear, as in "actions[2].keyCode: no value".
    const QString where = path.isEmpty() ? detail : QStringLiteral("%1: %2").arg(path, detail);
    switch (kind) {
    case Kind::missing:
    case Kind::null: return QStringLiteral("The data couldn't be read because it is missing (%1).").arg(where);
    case Kind::unknownType:
        return QStringLiteral("The data couldn't be read because it isn't valid (%1).").arg(where);
    // Takes in notJson, wrongType and doesNotFit, and would also take a kind added later.
    default: return QStringLiteral("The data couldn't be read because it isn't in the correct format (%1).").arg(where);
    }
}

// --- RodazActionPlan ---------------------------------------------------------------------

RodazActionPlan::ReadResult RodazActionPlan::fromJson(const QByteArray &json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // Checked before isObject(), since a failed parse leaves a null document and the parser's own
    // message and byte offset would be lost behind "expected an object".
    if (parseError.error != QJsonParseError::NoError)
        return error(RodazActionPlanError::Kind::notJson, QString(),
                     QStringLiteral("%1 at offset %2").arg(parseError.errorString()).arg(parseError.offset));
    // A top-level array such as [] is valid JSON and passes the parser, so it has to be refused
    // here.
    if (!document.isObject())
        return error(RodazActionPlanError::Kind::notJson, QString(), QStringLiteral("expected an object"));
    return fromJson(document.object());
}

RodazActionPlan::ReadResult RodazActionPlan::fromJson(const QJsonObject &object)
{
    // The empty prefix makes top-level paths plain key names. The plan being filled is local, so
    // an early return from a failed read drops it and no half-read plan gets out.
    const Reader in(object, QString());
    RodazActionPlan plan;
    READ(in.text(QStringLiteral("explanation"), &plan.explanation));

    QJsonValue actions;
    READ(in.present(QStringLiteral("actions"), &actions));
    if (!actions.isArray())
        return wrongType(QStringLiteral("actions"), "an array", actions);
    const QJsonArray list = actions.toArray();
    // Entries are read in order, which makes the reported error the first one in the document. The
    // index counts from zero, so the third step is "actions[2]". An empty array is accepted and
    // gives a plan without steps.
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString prefix = QStringLiteral("actions[%1]").arg(i);
        if (!list.at(i).isObject())
            return wrongType(prefix, "an object", list.at(i));
        auto action = readAction(list.at(i).toObject(), prefix + u'.');
        // The error already holds the full path, because the prefix was handed down, and is passed
        // on unchanged.
        if (auto *failure = std::get_if<RodazActionPlanError>(&action))
            return *failure;
        plan.actions.append(std::get<RodazAction>(action));
    }

    // Absent and null leave the optional unset, while an empty text sets it. The local string is
    // needed because Reader writes to a QString, not to an optional.
    if (in.has(QStringLiteral("reasoning"))) {
        QString reasoning;
        READ(in.text(QStringLiteral("reasoning"), &reasoning));
        plan.reasoning = reasoning;
    }
    return plan;
}

#undef READ

QJsonObject RodazActionPlan::toJson() const
{
    QJsonArray list;
    for (const RodazAction &action : actions)
        list.append(action.toJson());
    QJsonObject o{{QStringLiteral("explanation"), explanation}, {QStringLiteral("actions"), list}};
    // Left out when unset, so that a plan without reasoning reads back without it.
    if (reasoning)
        o.insert(QStringLiteral("reasoning"), *reasoning);
    return o;
}

QString RodazActionPlan::stepsText() const
{
    // Line feeds inside scripts and typed texts are escaped by quoted(), so they do not split a
    // step over several lines. A plan without steps gives an empty text.
    QStringList lines;
    for (const RodazAction &action : actions)
        lines.append(action.description());
    return lines.join(u'\n');
}
