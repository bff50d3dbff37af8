#pragma once

#include "Views/History/ListEdit.h"

#include <QAbstractListModel>

// A list model of stored records that follows a new version of its records
// in steps (rows taken out or put in, then the rest refreshed in place)
// instead of starting over, so that a view keeps its place and its focus
// when a record is deleted or a new one arrives.
class RecordListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

protected:
    // Brings `rows` to `next`; `idOf` names a row's record. Returns whether
    // the number of rows changed.
    template <typename Row, typename IdOf>
    bool replaceRows(QList<Row> &rows, QList<Row> next, IdOf idOf)
    {
        using Id = decltype(idOf(next.first()));
        QList<Id> before, after;
        before.reserve(rows.size());
        after.reserve(next.size());
        for (const Row &row : std::as_const(rows))
            before.append(idOf(row));
        for (const Row &row : std::as_const(next))
            after.append(idOf(row));
        const qsizetype count = rows.size();
        const ListEdit edit = ListEdit::between(before, after);
        switch (edit.kind) {
        case ListEdit::Kind::Replaced:
            beginResetModel();
            rows = std::move(next);
            endResetModel();
            return count != rows.size();
        case ListEdit::Kind::Removed:
            for (const auto &[first, last] : edit.ranges) {
                beginRemoveRows(QModelIndex(), first, last);
                rows.remove(first, last - first + 1);
                endRemoveRows();
            }
            break;
        case ListEdit::Kind::Inserted:
            for (const auto &[first, last] : edit.ranges) {
                beginInsertRows(QModelIndex(), first, last);
                for (int row = first; row <= last; ++row)
                    rows.insert(row, next.at(row));
                endInsertRows();
            }
            break;
        case ListEdit::Kind::Same:
            break;
        }
        // The records that stayed may still read differently (a report, a
        // day label after midnight, a transcription under way).
        rows = std::move(next);
        if (!rows.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(rows.size()) - 1));
        return count != rows.size();
    }
};
