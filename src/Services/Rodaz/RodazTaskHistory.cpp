#include "Services/Rodaz/RodazTaskHistory.h"

#include "Services/Rodaz/RodazStore.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

namespace {

QJsonObject toJson(const RodazTaskAttempt &attempt)
{
    QJsonObject o{
        {QStringLiteral("timestamp"), RodazStore::toReferenceSeconds(attempt.timestamp)},
        {QStringLiteral("userIntent"), attempt.userIntent},
        {QStringLiteral("scriptType"), attempt.scriptType},
        {QStringLiteral("script"), attempt.script},
        {QStringLiteral("succeeded"), attempt.succeeded},
        {QStringLiteral("model"), attempt.model},
        {QStringLiteral("osContext"), attempt.osContext},
    };
    if (attempt.error)
        o.insert(QStringLiteral("error"), *attempt.error);
    return o;
}

bool fromJson(const QJsonValue &value, RodazTaskAttempt *attempt)
{
    if (!value.isObject())
        return false;
    const QJsonObject o = value.toObject();
    using namespace RodazStore;
    const QJsonValue error = o.value(QStringLiteral("error"));
    if (error.isString())
        attempt->error = error.toString();
    else if (!error.isUndefined() && !error.isNull())
        return false;
    return readDate(o, QStringLiteral("timestamp"), &attempt->timestamp)
        && readText(o, QStringLiteral("userIntent"), &attempt->userIntent)
        && readText(o, QStringLiteral("scriptType"), &attempt->scriptType)
        && readText(o, QStringLiteral("script"), &attempt->script)
        && readBool(o, QStringLiteral("succeeded"), &attempt->succeeded)
        && readText(o, QStringLiteral("model"), &attempt->model)
        && readText(o, QStringLiteral("osContext"), &attempt->osContext);
}

QList<RodazTaskAttempt> similar(const QString &intent, int limit, bool succeeded)
{
    const QSet<QString> wanted = RodazTaskHistory::words(intent);
    QList<RodazTaskAttempt> kept;
    if (wanted.isEmpty() || limit <= 0)
        return kept;
    for (const RodazTaskAttempt &attempt : RodazTaskHistory::attempts()) {
        if (attempt.succeeded == succeeded && RodazTaskHistory::words(attempt.userIntent).intersects(wanted))
            kept.append(attempt);
    }
    kept = kept.mid(std::max<qsizetype>(0, kept.size() - limit));
    std::reverse(kept.begin(), kept.end());
    return kept;
}

} // namespace

QList<RodazTaskAttempt> RodazTaskHistory::attempts()
{
    const std::optional<QJsonArray> stored = RodazStore::readArray(settingsKey);
    if (!stored)
        return {};
    QList<RodazTaskAttempt> list;
    for (const QJsonValue &value : *stored) {
        RodazTaskAttempt attempt;
        if (!fromJson(value, &attempt))
            return {};
        list.append(attempt);
    }
    return list;
}

void RodazTaskHistory::setAttempts(const QList<RodazTaskAttempt> &attempts)
{
    QJsonArray array;
    for (const RodazTaskAttempt &attempt : attempts.mid(std::max<qsizetype>(0, attempts.size() - limit)))
        array.append(toJson(attempt));
    RodazStore::writeArray(settingsKey, array);
}

void RodazTaskHistory::record(const RodazTaskAttempt &attempt)
{
    QList<RodazTaskAttempt> list = attempts();
    list.append(attempt);
    setAttempts(list);
}

QList<RodazTaskAttempt> RodazTaskHistory::recentFailures(const QString &intent, int limit)
{
    return similar(intent, limit, false);
}

QList<RodazTaskAttempt> RodazTaskHistory::successPatterns(const QString &intent, int limit)
{
    return similar(intent, limit, true);
}

QSet<QString> RodazTaskHistory::words(const QString &intent)
{
    const QStringList pieces = intent.toLower().split(u' ', Qt::SkipEmptyParts);
    return QSet<QString>(pieces.begin(), pieces.end());
}
