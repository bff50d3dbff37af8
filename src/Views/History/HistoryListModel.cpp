/*
 * Joins two source models into one flat list without copying their records: a row number is turned
 * into a source and a row there, and data() asks that source. The constructor merges the role
 * names and forwards the sources' changes with their rows shifted. The row count is stored, not
 * computed, because a source has already changed when it reports rows removed or inserted, while a
 * view must see the old count until this list announces its own change.
 */
#include "Views/History/HistoryListModel.h"

#include "Views/History/RodazLogListModel.h"
#include "Views/History/TranscriptListModel.h"

// Both sources must be fully built before this runs, since their roles and row counts are read
// here, and must outlive the list, which keeps plain pointers. HistoryController meets this by
// declaring them ahead of m_rows.
HistoryListModel::HistoryListModel(RodazLogListModel *rodazLogs, TranscriptListModel *transcripts, QObject *parent)
    : QAbstractListModel(parent)
    , m_rodaz(rodazLogs)
    , m_transcripts(transcripts)
{
    m_roleNames = {{KindRole, "kind"}, {SectionRole, "section"}};
    QHash<QByteArray, int> byName;
    int next = FirstSourceRole;
    auto take = [&](const QHash<int, QByteArray> &sourceRoles, QHash<int, int> &map) {
        for (auto it = sourceRoles.cbegin(); it != sourceRoles.cend(); ++it) {
            // A name used by both sources gets one number here and an entry in each map. The first
            // new name gets FirstSourceRole, the next one more, but QHash has no fixed order, so
            // outside code should look roles up by name.
            int role = byName.value(it.value(), -1);
            if (role < 0) {
                role = next++;
                byName.insert(it.value(), role);
                m_roleNames.insert(role, it.value());
            }
            map.insert(role, it.key());
        }
    };
    take(m_rodaz->roleNames(), m_rodazRoles);
    take(m_transcripts->roleNames(), m_transcriptRoles);

    // Records taken out or put in are passed on as such, so the view keeps
    // its place; the Rodaz runs' rows while they are hidden change nothing.
    // An edit of records kept changes their rows in place.
    const auto offsetOf = [this](QAbstractItemModel *source) {
        // The first row of the source in this list, or -1 while its rows are hidden. With 3 runs
        // shown, transcript row 2 is row 5 here; with them hidden it is row 2.
        return source == m_rodaz ? (m_showsRodaz ? 0 : -1) : rodazRows();
    };
    using BeginRows = void (QAbstractItemModel::*)(const QModelIndex &, int, int);
    using EndRows = void (QAbstractItemModel::*)();
    for (QAbstractItemModel *source : {static_cast<QAbstractItemModel *>(m_rodaz),
                                       static_cast<QAbstractItemModel *>(m_transcripts)}) {
        const auto begin = [this, source, offsetOf](BeginRows beginRows) {
            return [this, source, offsetOf, beginRows](const QModelIndex &, int first, int last) {
                if (const int offset = offsetOf(source); offset >= 0)
                    (this->*beginRows)(QModelIndex(), offset + first, offset + last);
            };
        };
        const auto end = [this, source, offsetOf](EndRows endRows, int sign) {
            return [this, source, offsetOf, endRows, sign](const QModelIndex &, int first, int last) {
                if (offsetOf(source) < 0)
                    return;
                // Rows first to last are both included: removing rows 1 to 3 takes off 3. The
                // count changes before the end call, when views begin to ask for it again.
                m_count += sign * (last - first + 1);
                (this->*endRows)();
                Q_EMIT countChanged();
            };
        };
        connect(source, &QAbstractItemModel::modelReset, this, &HistoryListModel::reset);
        // The begin and end methods are protected in the base class, so their addresses have to be
        // taken through HistoryListModel.
        connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this, begin(&HistoryListModel::beginRemoveRows));
        connect(source, &QAbstractItemModel::rowsRemoved, this, end(&HistoryListModel::endRemoveRows, -1));
        connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this, begin(&HistoryListModel::beginInsertRows));
        connect(source, &QAbstractItemModel::rowsInserted, this, end(&HistoryListModel::endInsertRows, 1));
    }
    connect(m_rodaz, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to) {
                // Sent without roles, which Qt reads as every role changed; the source's own role
                // numbers would mean something else here.
                if (m_showsRodaz)
                    Q_EMIT dataChanged(index(from.row()), index(to.row()));
            });
    connect(m_transcripts, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to) {
                Q_EMIT dataChanged(index(rodazRows() + from.row()), index(rodazRows() + to.row()));
            });
    m_count = rodazRows() + m_transcripts->rowCount();
}

int HistoryListModel::rodazRows() const
{
    return m_showsRodaz ? m_rodaz->rowCount() : 0;
}

int HistoryListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_count;
}

QVariant HistoryListModel::data(const QModelIndex &index, int role) const
{
    // Turns away rows at or past the stored count, so the row arithmetic below stays within the
    // sources.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    const bool rodaz = row < rodazRows();
    switch (role) {
    case KindRole:
        return rodaz ? QStringLiteral("rodaz") : QStringLiteral("transcript");
    case SectionRole:
        if (rodaz)
            return QString::fromLatin1(kRodazSection);
        return m_transcripts->index(row - rodazRows()).data(TranscriptListModel::DayLabelRole);
    default:
        break;
    }
    if (rodaz) {
        const auto it = m_rodazRoles.constFind(role);
        // A role that only the transcripts have yields an invalid value for a run, and the same
        // holds the other way round.
        return it == m_rodazRoles.cend() ? QVariant() : m_rodaz->index(row).data(it.value());
    }
    const auto it = m_transcriptRoles.constFind(role);
    return it == m_transcriptRoles.cend() ? QVariant() : m_transcripts->index(row - rodazRows()).data(it.value());
}

void HistoryListModel::setShowsRodaz(bool shows)
{
    if (m_showsRodaz == shows)
        return;
    m_showsRodaz = shows;
    reset();
}

void HistoryListModel::reset()
{
    const int before = m_count;
    beginResetModel();
    // Read between begin and end, so views see the old count up to the reset and the new one after
    // it.
    m_count = rodazRows() + m_transcripts->rowCount();
    endResetModel();
    if (before != m_count)
        Q_EMIT countChanged();
}
