/*
 * Builds new transcript and log records and turns their times into text for display. Both make()
 * functions stamp a random id and the current time but store nothing; saving is a separate step.
 * The record methods hand their time to the shared RecordDates functions, so both kinds are
 * formatted alike.
 */
#include "Models/RodazLog.h"
#include "Models/Transcript.h"

#include <QCoreApplication>
#include <QLocale>

// Language and provider are kept as raw text, not as enum values; resolvedLanguage() turns the
// language back.
Transcript Transcript::make(const QString &text, TranscriptionLanguage language, STTProvider provider,
                            double durationSeconds)
{
    Transcript t;
    t.id = QUuid::createUuid();
    t.text = text;
    t.language = rawValue(language);
    t.provider = rawValue(provider);
    t.createdAt = QDateTime::currentDateTime();
    t.durationSeconds = durationSeconds;
    return t;
}

// Text that matches no known language, such as one read from an older or foreign store, falls back
// to auto_ instead of failing.
TranscriptionLanguage Transcript::resolvedLanguage() const
{
    return fromRawValue<TranscriptionLanguage>(language).value_or(TranscriptionLanguage::auto_);
}

QString Transcript::timeString() const { return RecordDates::timeString(createdAt); }

QString Transcript::dayLabel(const QDate &today) const { return RecordDates::dayLabel(createdAt, today); }

RodazLog RodazLog::make(const QString &userIntent, const QString &scriptType, const QString &script, bool succeeded,
                        const std::optional<QString> &errorMessage, const std::optional<QString> &fixApplied,
                        const std::optional<QString> &failureReason, const QString &model, bool wasUserReported)
{
    RodazLog log;
    log.id = QUuid::createUuid();
    log.userIntent = userIntent;
    log.createdAt = QDateTime::currentDateTime();
    log.scriptType = scriptType;
    log.script = script;
    log.succeeded = succeeded;
    log.errorMessage = errorMessage;
    log.fixApplied = fixApplied;
    log.failureReason = failureReason;
    log.model = model;
    log.wasUserReported = wasUserReported;
    return log;
}

QString RodazLog::timeString() const { return RecordDates::timeString(createdAt); }

namespace RecordDates {

// The pattern is fixed to 24 hours, so five past three in the afternoon reads 15:05 in any locale.
QString timeString(const QDateTime &when)
{
    return QLocale().toString(when.toLocalTime(), QStringLiteral("HH:mm"));
}

// The day is taken after conversion to local time: 23:30 UTC on 4 May is 5 May for a reader two
// hours ahead. The caller's today must therefore be a local date as well.
QString dayLabel(const QDateTime &when, const QDate &today)
{
    const QDate day = when.toLocalTime().date();
    if (day == today)
        return QCoreApplication::translate("RecordDates", "Today");
    if (day == today.addDays(-1))
        return QCoreApplication::translate("RecordDates", "Yesterday");
    // Later days end up here too: a record dated tomorrow shows its full date.
    return QLocale().toString(day, QStringLiteral("MMM d, yyyy"));
}

} // namespace RecordDates
