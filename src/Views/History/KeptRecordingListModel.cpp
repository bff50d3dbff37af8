/*
 * Turns kept recordings into rows of ready-made text and answers a view's role lookups from them.
 * The wording is worked out once per reload, so a lookup only hands back stored values. Day labels
 * and the busy flag are therefore as old as the last reload, which has to run again when the day
 * changes or a transcription starts or ends. The base class compares the ids of the old and new
 * rows and tells the view what moved.
 */
#include "Views/History/KeptRecordingListModel.h"

#include "Models/Transcript.h"
#include "Services/Dictation/KeptRecordings.h"

#include <algorithm>
#include <cmath>

int KeptRecordingListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant KeptRecordingListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case RecordingIdRole: return row.id;
    case WhenRole: return row.when;
    case DurationRole: return row.duration;
    case ReasonRole:
    case Qt::DisplayRole: return row.reason;
    case PartialRole: return row.partial;
    case BusyRole: return row.busy;
    default: return {};
    }
}

QHash<int, QByteArray> KeptRecordingListModel::roleNames() const
{
    return {{RecordingIdRole, "recordingId"}, {WhenRole, "when"},       {DurationRole, "duration"},
            {ReasonRole, "reason"},           {PartialRole, "partial"}, {BusyRole, "busy"}};
}

QString KeptRecordingListModel::durationText(double seconds)
{
    // Rounds to the nearest second and never shows less than one: 0.2 reads "1 s", 59.6 becomes 60
    // and reads "1 min 0 s", and 125 reads "2 min 5 s".
    const int whole = std::max(1, int(std::lround(seconds)));
    if (whole < 60)
        return QStringLiteral("%1 s").arg(whole);
    return QStringLiteral("%1 min %2 s").arg(whole / 60).arg(whole % 60);
}

void KeptRecordingListModel::reload(KeptRecordings *recordings, const QDate &today)
{
    QList<Row> rows;
    // A null source leaves the new list empty, so the rows shown before are removed.
    if (recordings) {
        for (const KeptRecording &recording : recordings->list()) {
            Row row;
            row.id = recording.id;
            const QDateTime local = recording.createdAt.toLocalTime();
            row.when = RecordDates::dayLabel(local, today) + QLatin1Char(' ') + RecordDates::timeString(local);
            row.duration = durationText(recording.durationSeconds);
            row.reason = recording.reason;
            row.partial = recording.partial;
            row.busy = recordings->isTranscribing(recording.id);
            rows.append(row);
        }
    }
    // Rows are matched by id alone; a changed label or busy flag under the same id arrives as a
    // data change, without countChanged.
    if (replaceRows(m_rows, std::move(rows), [](const Row &row) { return row.id; }))
        Q_EMIT countChanged();
}
