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
    const int before = int(m_rows.size());
    beginResetModel();
    m_groups = groups;
    m_rows.clear();
    for (const HistoryRules::DayGroup &group : groups) {
        for (const Transcript &transcript : group.transcripts)
            m_rows.append({transcript, group.label, group.day});
    }
    endResetModel();
    if (before != m_rows.size())
        Q_EMIT countChanged();
}
