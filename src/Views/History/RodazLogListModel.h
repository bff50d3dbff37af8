#pragma once

#include "Models/RodazLog.h"
#include "Views/History/RecordListModel.h"

#include <QtQml/qqmlregistration.h>

// The history page's Rodaz runs, newest first, with what each row shows
// already decided: status label, icon and colour token, the detail lines
// and whether the row can be expanded or reported.
class RodazLogListModel : public RecordListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the history page")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        LogIdRole = Qt::UserRole + 1,
        UserIntentRole,
        TimeRole,
        ScriptTypeRole,
        ScriptRole,
        StatusLabelRole,
        StatusIconRole,
        StatusColorRole,
        // A list of {icon, color, text} maps: error, failure reason, fix,
        // each only when the record has it.
        DetailsRole,
        ShowsExpanderRole,
        CanReportRole,
    };

    using RecordListModel::RecordListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setLogs(const QList<RodazLog> &logs);
    const QList<RodazLog> &logs() const { return m_logs; }

Q_SIGNALS:
    void countChanged();

private:
    QList<RodazLog> m_logs;
};
