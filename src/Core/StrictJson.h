#pragma once

#include <QJsonObject>
#include <QJsonParseError>
#include <QString>

#include <optional>

// Strict, typed reading of JSON objects, with failure texts a user can read:
// a required member must be present and of its kind; an optional one may be
// missing or null but is otherwise of its kind too.
namespace StrictJson {

// "The data couldn't be read because it isn't in the correct format (detail)."
QString notReadable(const QString &detail);
// "The data couldn't be read because it is missing (detail)."
QString missing(const QString &detail);
// The reader's reason with its place in the text.
QString describe(const QJsonParseError &error);

// Each returns a failure text, or nothing when *out was set.
std::optional<QString> requiredText(const QJsonObject &object, const QString &key, QString *out);
std::optional<QString> optionalText(const QJsonObject &object, const QString &key, std::optional<QString> *out);

} // namespace StrictJson
