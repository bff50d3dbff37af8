/*
 * Reads and writes JSON arrays in the user settings, gives the current time, and converts dates
 * and single members for JSON records. Each settings function opens a settings object of its own,
 * and the two that change something call sync() before they return, so that the next open sees the
 * change. The replaceable clock is the one piece of state shared between calls, and clockMutex
 * guards it.
 */
#include "Services/Rodaz/RodazStore.h"

#include "Models/AppState.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QMutex>
#include <QSettings>

#include <cmath>

namespace RodazStore {
namespace {

// 2001-01-01T00:00:00Z in Unix seconds.
constexpr qint64 kReferenceUnixSeconds = 978307200;

QMutex clockMutex;
std::function<QDateTime()> &clockFunction()
{
    static std::function<QDateTime()> clock;
    return clock;
}

} // namespace

std::optional<QJsonArray> readArray(const QString &key)
{
    const auto settings = AppState::openUserSettings();
    const QVariant stored = settings->value(key);
    if (!stored.isValid())
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(stored.toByteArray());
    if (!document.isArray())
        return std::nullopt;
    return document.array();
}

void writeArray(const QString &key, const QJsonArray &array)
{
    const auto settings = AppState::openUserSettings();
    settings->setValue(key, QJsonDocument(array).toJson(QJsonDocument::Compact));
    settings->sync();
}

void removeKey(const QString &key)
{
    const auto settings = AppState::openUserSettings();
    settings->remove(key);
    settings->sync();
}

QDateTime now()
{
    // The clock function runs with the mutex held, so a replacement must not call now() or
    // setClock() itself: it would deadlock.
    QMutexLocker lock(&clockMutex);
    return clockFunction() ? clockFunction()() : QDateTime::currentDateTimeUtc();
}

void setClock(std::function<QDateTime()> clock)
{
    QMutexLocker lock(&clockMutex);
    clockFunction() = std::move(clock);
}

double toReferenceSeconds(const QDateTime &date)
{
    return double(date.toMSecsSinceEpoch() - kReferenceUnixSeconds * 1000) / 1000.0;
}

QDateTime fromReferenceSeconds(double seconds)
{
    // Rounds to whole milliseconds: 1.5 becomes 978307200000 + 1500, and toReferenceSeconds()
    // gives 1.5 back.
    return QDateTime::fromMSecsSinceEpoch(kReferenceUnixSeconds * 1000 + qRound64(seconds * 1000.0), Qt::UTC);
}

bool readText(const QJsonObject &object, const QString &key, QString *out)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return false;
    *out = value.toString();
    return true;
}

bool readBool(const QJsonObject &object, const QString &key, bool *out)
{
    const QJsonValue value = object.value(key);
    if (!value.isBool())
        return false;
    *out = value.toBool();
    return true;
}

bool readDate(const QJsonObject &object, const QString &key, QDateTime *out)
{
    // A value of 1e14 seconds is 1e17 milliseconds, well inside qint64. The negated comparison
    // also refuses NaN, and *out stays untouched on failure.
    const QJsonValue value = object.value(key);
    // Beyond a few million years the milliseconds no longer fit.
    if (!value.isDouble() || !(std::abs(value.toDouble()) < 1e14))
        return false;
    *out = fromReferenceSeconds(value.toDouble());
    return true;
}

} // namespace RodazStore
