#pragma once

#include <QList>

#include <algorithm>
#include <utility>

// How a list of records became its next version, told in the steps a view can
// follow without starting over (and so without losing its scroll position or
// the focused row): some records taken out, or some put in. The records are
// named by their ids; a list that was reordered, or that lost some records and
// gained others at once, is replaced whole.
struct ListEdit {
    enum class Kind {
        Same,    // the same records in the same order
        Removed, // `ranges` are runs of the old list, last run first
        Inserted, // `ranges` are runs of the new list, first run first
        Replaced,
    };
    Kind kind = Kind::Same;
    // Inclusive [first, last] runs of rows, in the order to apply them: each
    // run's rows are right for the list as the runs before left it.
    QList<std::pair<int, int>> ranges;

    template <typename Id>
    static ListEdit between(const QList<Id> &before, const QList<Id> &after)
    {
        ListEdit edit;
        if (before.size() == after.size()) {
            edit.kind = before == after ? Kind::Same : Kind::Replaced;
            return edit;
        }
        const bool removal = after.size() < before.size();
        const QList<Id> &longer = removal ? before : after;
        const QList<Id> &shorter = removal ? after : before;
        // Every record of the shorter list must turn up in the longer one, in
        // the same order; the rows of the longer one skipped on the way are
        // the ones taken out (or put in).
        qsizetype matched = 0;
        for (qsizetype row = 0; row < longer.size(); ++row) {
            if (matched < shorter.size() && longer.at(row) == shorter.at(matched)) {
                ++matched;
                continue;
            }
            const int at = int(row);
            if (!edit.ranges.isEmpty() && edit.ranges.last().second == at - 1)
                edit.ranges.last().second = at;
            else
                edit.ranges.append({at, at});
        }
        if (matched != shorter.size()) {
            edit.ranges.clear();
            edit.kind = Kind::Replaced;
            return edit;
        }
        edit.kind = removal ? Kind::Removed : Kind::Inserted;
        if (removal) // taken out from the end, so the earlier rows keep their numbers
            std::reverse(edit.ranges.begin(), edit.ranges.end());
        return edit;
    }
};
