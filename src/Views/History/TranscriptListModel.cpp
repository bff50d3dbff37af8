/*
 * Flattens day groups into one list of rows, copying the day and its label onto each transcript so
 * that a view can draw headings from flat data. The groups are kept next to the rows, and both are
 * replaced together by the one setter. Badge text and colours are not stored but derived from the
 * transcript's language on request.
 */
#include "Views/History/TranscriptListModel.h"

int TranscriptListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TranscriptListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows.at(index.row());
    // Resolved once for the three badge roles, so the text and both colours describe the same
    // language.
    const TranscriptionLanguage language = row.transcript.resolvedLanguage();
    switch (role) {
    case TranscriptIdRole:
        return row.transcript.id.toString(QUuid::WithoutBraces);
    case TextRole:
        return row.transcript.text;
    case TimeRole:
        return row.transcript.timeString();
    case DayLabelRole:
        return row.dayLabel;
    case DayKeyRole:
        // The key is the date as yyyy-MM-dd, so it stays the same when the label goes from "Today"
        // to "Yesterday".
        return row.day.toString(Qt::ISODate);
    case BadgeTextRole:
        return HistoryRules::badgeText(language);
    case BadgeColorRole:
        return HistoryRules::badgeColors(language).text;
    case BadgeBackgroundRole:
        return HistoryRules::badgeColors(language).background;
    default:
        return {};
    }
}

QHash<int, QByteArray> TranscriptListModel::roleNames() const
{
    return {
        {TranscriptIdRole, "transcriptId"},
        {TextRole, "text"},
        {TimeRole, "time"},
        {DayLabelRole, "dayLabel"},
        {DayKeyRole, "dayKey"},
        {BadgeTextRole, "badgeText"},
        {BadgeColorRole, "badgeColor"},
        {BadgeBackgroundRole, "badgeBackground"},
    };
}

void TranscriptListModel::setGroups(const QList<HistoryRules::DayGroup> &groups)
{
    // Stored before the rows change, so a slot run by the row signals already reads the new
    // groups.
    m_groups = groups;
    QList<Row> rows;
    // Groups of two and three transcripts become rows 0 to 1 and 2 to 4; a group without
    // transcripts leaves no row, and so no heading.
    for (const HistoryRules::DayGroup &group : groups) {
        for (const Transcript &transcript : group.transcripts)
            rows.append({transcript, group.label, group.day});
    }
    if (replaceRows(m_rows, std::move(rows), [](const Row &row) { return row.transcript.id; }))
        Q_EMIT countChanged();
}
