/*
 * Keeps the recent commands as one JSON array under a single settings key and turns them into text
 * for the models' prompts. Nothing is cached: adding or marking an entry reads the whole list,
 * changes the copy and passes it to setEntries(), which trims it and writes it back. Two such
 * changes must therefore not overlap, or the later write drops the earlier one. contextString()
 * only reads, and takes its age phrases from relativeAge().
 */
#include "Services/Rodaz/RodazMemory.h"

#include "Services/AI/LLMService.h"
#include "Services/Rodaz/RodazStore.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace {

// The keys here and in fromJson() must change together, since an entry that lacks an expected key
// no longer reads.
QJsonObject toJson(const RodazMemory::Entry &entry)
{
    return QJsonObject{
        {QStringLiteral("userIntent"), entry.userIntent},
        {QStringLiteral("script"), entry.script},
        {QStringLiteral("scriptType"), entry.scriptType},
        {QStringLiteral("output"), entry.output},
        {QStringLiteral("succeeded"), entry.succeeded},
        {QStringLiteral("timestamp"), RodazStore::toReferenceSeconds(entry.timestamp)},
    };
}

// The chain stops at the first field that cannot be read, which may leave the entry half filled,
// so the caller must drop it on false.
bool fromJson(const QJsonValue &value, RodazMemory::Entry *entry)
{
    if (!value.isObject())
        return false;
    const QJsonObject o = value.toObject();
    using namespace RodazStore;
    return readText(o, QStringLiteral("userIntent"), &entry->userIntent)
        && readText(o, QStringLiteral("script"), &entry->script)
        && readText(o, QStringLiteral("scriptType"), &entry->scriptType)
        && readText(o, QStringLiteral("output"), &entry->output)
        && readBool(o, QStringLiteral("succeeded"), &entry->succeeded)
        && readDate(o, QStringLiteral("timestamp"), &entry->timestamp);
}

// The count with a unit, in the past ("3 min. ago") or the future ("in 3 min.").
QString counted(qint64 count, const char *unit, bool past)
{
    const QString amount = QString::number(count) + u' ' + QLatin1String(unit);
    return past ? amount + QStringLiteral(" ago") : QStringLiteral("in ") + amount;
}

} // namespace

QList<RodazMemory::Entry> RodazMemory::entries()
{
    const std::optional<QJsonArray> stored = RodazStore::readArray(settingsKey);
    if (!stored)
        return {};
    QList<Entry> list;
    for (const QJsonValue &value : *stored) {
        Entry entry;
        // One unreadable entry makes the whole list count as empty, not just that entry.
        if (!fromJson(value, &entry))
            return {};
        list.append(entry);
    }
    return list;
}

void RodazMemory::setEntries(const QList<Entry> &entries)
{
    QJsonArray array;
    // With 11 entries the start is 1 and the oldest falls out; with 10 or fewer the maximum keeps
    // the start at 0.
    for (const Entry &entry : entries.mid(std::max<qsizetype>(0, entries.size() - limit)))
        array.append(toJson(entry));
    RodazStore::writeArray(settingsKey, array);
}

void RodazMemory::remember(const QString &intent, const QString &script, const QString &scriptType,
                           const QString &output, bool succeeded)
{
    QList<Entry> list = entries();
    list.append(Entry{intent, script, scriptType, output, succeeded, RodazStore::now()});
    setEntries(list);
}

void RodazMemory::forget() { RodazStore::removeKey(settingsKey); }

void RodazMemory::markLatestFailed(const QString &intent, const QString &note)
{
    QList<Entry> list = entries();
    // Searching from the end finds the newest match, and the return leaves older entries with the
    // same intent as they were. Script and timestamp of the changed entry stay.
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        if (list.at(i).userIntent == intent) {
            list[i].output = note;
            list[i].succeeded = false;
            setEntries(list);
            return;
        }
    }
}

std::optional<QString> RodazMemory::contextString()
{
    const QList<Entry> list = entries();
    if (list.isEmpty())
        return std::nullopt;
    // Taken once, so that all ages in the text are measured from the same moment.
    const QDateTime now = RodazStore::now();
    const QString arrow = QStringLiteral(" \u2192 ");
    QStringList lines;
    for (qsizetype i = 0; i < list.size(); ++i) {
        // A finished line reads like: 2. [3 min. ago, OK] User: "mute" → actionPlan: ... → Output:
        // ... An empty script or output leaves out its part together with the arrow.
        const Entry &entry = list.at(i);
        QString line = QString::number(i + 1) + QStringLiteral(". [") + relativeAge(entry.timestamp, now)
            + QStringLiteral(", ") + (entry.succeeded ? QStringLiteral("OK") : QStringLiteral("FAILED"))
            + QStringLiteral("] User: \"") + entry.userIntent + u'"';
        if (!entry.script.isEmpty())
            line += arrow + entry.scriptType + QStringLiteral(": ") + ModelRequest::leadingCharacters(entry.script, 200);
        if (!entry.output.isEmpty())
            line += arrow + (entry.succeeded ? QStringLiteral("Output") : QStringLiteral("Error")) + QStringLiteral(": ")
                + ModelRequest::leadingCharacters(entry.output, 150);
        lines.append(line);
    }
    return lines.join(u'\n');
}

// Each check relies on the ones before it having ruled out shorter spans, so their order matters.
// Divisions cut off the remainder: 119 seconds give 119 / 60 = 1, "1 min. ago".
QString RodazMemory::relativeAge(const QDateTime &date, const QDateTime &now)
{
    const qint64 seconds = date.secsTo(now);
    // The direction is kept before the sign is dropped; a date later than now gives negative
    // seconds.
    const bool past = seconds >= 0;
    const qint64 span = std::abs(seconds);
    if (span < 1)
        return QStringLiteral("now");
    if (span < 60)
        return counted(span, "sec.", past);
    if (span < 3600)
        return counted(span / 60, "min.", past);
    if (span < 86400)
        return counted(span / 3600, "hr.", past);
    // Days are spans of 86400 seconds, not calendar days: 30 hours ago is "yesterday", while 20
    // hours ago stays "20 hr. ago" even across midnight.
    const qint64 days = span / 86400;
    if (days == 1)
        return past ? QStringLiteral("yesterday") : QStringLiteral("tomorrow");
    if (days < 7)
        return counted(days, "days", past);
    if (days < 14)
        return past ? QStringLiteral("last week") : QStringLiteral("next week");
    if (days < 30)
        return counted(days / 7, "wk.", past);
    if (days < 60)
        return past ? QStringLiteral("last month") : QStringLiteral("next month");
    // Months count as 30 days, so 60 days give "2 mo. ago" and 364 days "12 mo. ago".
    if (days < 365)
        return counted(days / 30, "mo.", past);
    if (days < 730)
        return past ? QStringLiteral("last year") : QStringLiteral("next year");
    return counted(days / 365, "yr.", past);
}
