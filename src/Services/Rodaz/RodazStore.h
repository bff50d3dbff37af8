#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

class QSettings;

// What the Rodaz memory and task history share: the settings store they
// live in, the clock that stamps them, the date format and strict reading
// of their JSON objects.
namespace RodazStore {

// The stored JSON array under key, or nothing when it is absent or no array.
std::optional<QJsonArray> readArray(const QString &key);
// Stores the array as compact UTF-8 JSON bytes under key.
void writeArray(const QString &key, const QJsonArray &array);
// Takes the key and its value out of the settings file.
void removeKey(const QString &key);

// Now, from the clock tests may replace (nothing restores the real one).
QDateTime now();
void setClock(std::function<QDateTime()> clock);

// Dates are JSON numbers of seconds, with fraction, since 1 January 2001
// 00:00:00 UTC.
double toReferenceSeconds(const QDateTime &date);
QDateTime fromReferenceSeconds(double seconds);

// Strict reads of one member; false when it is missing or of another kind.
bool readText(const QJsonObject &object, const QString &key, QString *out);
bool readBool(const QJsonObject &object, const QString &key, bool *out);
bool readDate(const QJsonObject &object, const QString &key, QDateTime *out);

} // namespace RodazStore
