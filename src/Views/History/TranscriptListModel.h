#pragma once

#include "Views/History/HistoryRules.h"
#include "Views/History/RecordListModel.h"

#include <QtQml/qqmlregistration.h>

// The history page's transcripts, one row each, already in day-group order:
// the rows of one day follow each other, so the view draws a day label
// wherever `dayLabel` changes.
class TranscriptListModel : public RecordListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the history page")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        TranscriptIdRole = Qt::UserRole + 1,
        TextRole,
        TimeRole,
        DayLabelRole,
        DayKeyRole,
        BadgeTextRole,
        BadgeColorRole,
        BadgeBackgroundRole,
    };

    using RecordListModel::RecordListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setGroups(const QList<HistoryRules::DayGroup> &groups);
    const QList<HistoryRules::DayGroup> &groups() const { return m_groups; }

Q_SIGNALS:
    void countChanged();

private:
    struct Row {
        Transcript transcript;
        QString dayLabel;
        QDate day;
    };
    QList<HistoryRules::DayGroup> m_groups;
    QList<Row> m_rows;
};
