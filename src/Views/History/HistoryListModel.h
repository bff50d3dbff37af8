#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class RodazLogListModel;
class TranscriptListModel;

// The history page's one lazily built list: the Rodaz runs (while their
// section is shown) followed by the transcripts in day order. Each row says
// its `kind` ("rodaz" or "transcript") and its `section` (the Rodaz title or
// the day label) and carries the roles of the list it comes from, under the
// same names. The view builds only the rows it shows.
class HistoryListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the history page")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    static constexpr auto kRodazSection = "RODAZ EXECUTIONS";

    enum Role {
        KindRole = Qt::UserRole + 1,
        SectionRole,
        FirstSourceRole, // the source lists' roles follow, by name
    };

    HistoryListModel(RodazLogListModel *rodazLogs, TranscriptListModel *transcripts, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return m_roleNames; }

    // Whether the Rodaz runs are listed.
    void setShowsRodaz(bool shows);
    bool showsRodaz() const { return m_showsRodaz; }

Q_SIGNALS:
    void countChanged();

private:
    int rodazRows() const;
    void reset();

    RodazLogListModel *m_rodaz;
    TranscriptListModel *m_transcripts;
    bool m_showsRodaz = true;
    int m_count = 0;
    QHash<int, QByteArray> m_roleNames;
    QHash<int, int> m_rodazRoles;      // this list's role -> the Rodaz list's
    QHash<int, int> m_transcriptRoles; // this list's role -> the transcript list's
};
