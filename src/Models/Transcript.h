#pragma once

#include "Models/Enums.h"
#include "Models/TranscriptionLanguage.h"

#include <QDateTime>
#include <QUuid>

// One saved dictation.
struct Transcript {
    QUuid id;
    QString text;
    QString language; // raw value of the language it was recorded in
    QString provider; // raw value of the engine; always "rez"
    QDateTime createdAt;
    double durationSeconds = 0;

    // A new record with a fresh id, made now. Not yet stored.
    static Transcript make(const QString &text, TranscriptionLanguage language, STTProvider provider,
                           double durationSeconds);

    TranscriptionLanguage resolvedLanguage() const;
    QString timeString() const;
    // "Today", "Yesterday" or the date, relative to the given day.
    QString dayLabel(const QDate &today = QDate::currentDate()) const;
};

// The "HH:mm" and day-group texts shared by the history records.
namespace RecordDates {
QString timeString(const QDateTime &when);
QString dayLabel(const QDateTime &when, const QDate &today);
} // namespace RecordDates
