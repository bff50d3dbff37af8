#pragma once

#include "Views/History/RecordListModel.h"

#include <QDate>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class KeptRecordings;

// The recordings kept because their transcription failed, newest first, for
// the history page: when, how long, why, and whether a part was transcribed.
class KeptRecordingListModel : public RecordListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the history page")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        RecordingIdRole = Qt::UserRole + 1,
        WhenRole,     // "Today 14:05", "Yesterday 09:12", "Mar 3 17:40"
        DurationRole, // "12 s", "2 min 5 s"
        ReasonRole,
        PartialRole,
        BusyRole,
    };

    using RecordListModel::RecordListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Reads the recordings again; today: the day "Today" stands for.
    void reload(KeptRecordings *recordings, const QDate &today);

    static QString durationText(double seconds);

Q_SIGNALS:
    void countChanged();

private:
    struct Row {
        QString id;
        QString when;
        QString duration;
        QString reason;
        bool partial = false;
        bool busy = false;
    };
    QList<Row> m_rows;
};
