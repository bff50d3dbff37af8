/*
 * Reads text members from a JSON object and words the failures. Both readers leave *out untouched
 * when they return a failure text. An absent key and a null count as the same thing: a failure for
 * requiredText(), an empty optional for optionalText(). An empty string is an ordinary value to
 * both.
 */
#include "Core/StrictJson.h"

#include <QJsonValue>

namespace StrictJson {
namespace {

QString kindName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool: return QStringLiteral("a Boolean");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::Array: return QStringLiteral("an array");
    case QJsonValue::Object: return QStringLiteral("an object");
    case QJsonValue::Null: return QStringLiteral("null");
    default: return QStringLiteral("another kind of value");
    }
}

// Called only for values that are present, not null and not text, so kindName() has a name for
// each kind that gets here.
QString wrongKind(const QString &key, const QJsonValue &value)
{
    // One arg() call fills both places, so a key that itself contains "%2" is shown as it is.
    return notReadable(QStringLiteral("expected text for key \"%1\" but found %2").arg(key, kindName(value)));
}

} // namespace

QString notReadable(const QString &detail)
{
    return QStringLiteral("The data couldn't be read because it isn't in the correct format (%1).").arg(detail);
}

QString missing(const QString &detail)
{
    return QStringLiteral("The data couldn't be read because it is missing (%1).").arg(detail);
}

QString describe(const QJsonParseError &error)
{
    return QStringLiteral("%1 at offset %2").arg(error.errorString()).arg(error.offset);
}

std::optional<QString> requiredText(const QJsonObject &object, const QString &key, QString *out)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return missing(QStringLiteral("no value for key \"%1\"").arg(key));
    if (!value.isString())
        return wrongKind(key, value);
    *out = value.toString();
    return std::nullopt;
}

std::optional<QString> optionalText(const QJsonObject &object, const QString &key, std::optional<QString> *out)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        out->reset();
        return std::nullopt;
    }
    if (!value.isString())
        return wrongKind(key, value);
    *out = value.toString();
    return std::nullopt;
}

} // namespace StrictJson
