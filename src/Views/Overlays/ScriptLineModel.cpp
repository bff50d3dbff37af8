/*
 * Cuts a script into rows that fit a number of columns and translates between rows, shown columns
 * and offsets in the text. The script stays whole: m_rows holds only where each row starts and
 * whether it continues the line above, and row texts are cut out on demand. A new script or width
 * goes through resplit, which installs the rows at once or later from a pool thread, with
 * m_generation telling a late result from the current one. The selection is a half-open range of
 * text offsets, so it survives a change of width.
 */
#include "Views/Overlays/ScriptLineModel.h"

#include "Core/VisibleText.h"
#include "Platform/Clipboard.h"

#include <QFutureWatcher>
#include <QtConcurrent>

#include <algorithm>

ScriptLineModel::ScriptLineModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_copy([](const QString &text) { Clipboard::shared().setText(text); })
{
}

ScriptLineModel::~ScriptLineModel() = default;

void ScriptLineModel::setScript(const QString &script)
{
    if (m_script.constData() == script.constData() || m_script == script)
        return;
    m_script = script;
    // Cleared before the rows are reset, because views read the selection again during the reset
    // and the old offsets belong to the old text.
    m_selectionStart = m_selectionEnd = 0;
    resplit();
    Q_EMIT selectionChanged();
}

void ScriptLineModel::setColumns(int columns)
{
    // Zero and negative widths count as one column.
    columns = std::max(columns, 1);
    if (m_columns == columns)
        return;
    m_columns = columns;
    Q_EMIT columnsChanged();
    resplit();
}

namespace {

// The columns a character takes at a column of its row, and how many units
// of the text it is (a pair of surrogates is one character).
struct Width
{
    int columns;
    qsizetype units;
};

// A tab runs to the next stop, so its width depends on where it stands: with a tabWidth of 4, a
// tab at column 6 takes 4 - 6 % 4 = 2 columns. The check against end keeps a high surrogate at the
// very end from reading past it.
Width widthAt(const QChar *text, qsizetype i, qsizetype end, int column)
{
    const char16_t c = text[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < end && text[i + 1].isLowSurrogate())
        return {1, 2};
    if (c == u'\t')
        return {ScriptLineModel::tabWidth - column % ScriptLineModel::tabWidth, 1};
    return {VisibleText::shownLength(c), 1};
}

} // namespace

// Works on its arguments alone, which is what lets resplit run it on another thread.
ScriptLineModel::Rows ScriptLineModel::split(const QString &script, int columns)
{
    Rows rows;
    if (script.isEmpty())
        return rows;
    // A last line break ends the last line; it opens no empty one after it.
    const qsizetype end = script.endsWith(u'\n') ? script.size() - 1 : script.size();
    const QChar *text = script.constData();
    // starts and continued grow together, one entry for each row, while lines counts only the
    // script's own lines.
    rows.starts.push_back(0);
    rows.continued.push_back(false);
    rows.lines = 1;
    int column = 0;
    // Where the row may go on after its last space, so words stay whole.
    qsizetype afterSpace = -1;
    for (qsizetype i = 0; i < end;) {
        if (text[i] == u'\n') {
            ++i;
            rows.starts.push_back(i);
            rows.continued.push_back(false);
            ++rows.lines;
            column = 0;
            afterSpace = -1;
            continue;
        }
        Width width = widthAt(text, i, end, column);
        // A character wider than the whole row still goes on an empty one; without the column > 0
        // test it would open rows without end.
        if (column > 0 && column + width.columns > columns) {
            // The row is full: the next one starts after the row's last
            // space when that leaves at least half a row, else here.
            const qsizetype rowStart = rows.starts.back();
            // With 8 columns and letters of one column, "hello world" overflows at the r. The last
            // space leaves 6 units, 6 * 2 >= 8, so the next row starts at offset 6 with "world".
            // In "hi wonderful" only 3 units would stay, 3 * 2 < 8, so the word is cut at offset
            // 8.
            const qsizetype next = afterSpace > rowStart && (afterSpace - rowStart) * 2 >= columns ? afterSpace : i;
            rows.starts.push_back(next);
            rows.continued.push_back(true);
            column = 0;
            afterSpace = -1;
            // The characters carried over are measured again from column 0, since a tab among them
            // may now have another width; the current character follows for the same reason.
            for (qsizetype k = next; k < i;) {
                const Width moved = widthAt(text, k, end, column);
                column += moved.columns;
                k += moved.units;
            }
            width = widthAt(text, i, end, column);
        }
        column += width.columns;
        if (text[i] == u' ')
            afterSpace = i + 1;
        i += width.units;
    }
    return rows;
}

void ScriptLineModel::resplit()
{
    // Raised for short scripts too, so a split still running for an earlier text or width is
    // dropped when it finishes.
    const quint64 generation = ++m_generation;
    if (m_script.size() <= splitAtOnceLimit) {
        install(split(m_script, m_columns));
        return;
    }
    // A long script is split on a pool thread; until then no rows show.
    const int lines = m_rows.lines;
    // The old rows go at once, as their offsets may not fit the new text.
    beginResetModel();
    m_rows = {};
    endResetModel();
    if (lines != 0)
        Q_EMIT lineCountChanged();
    if (m_ready) {
        m_ready = false;
        Q_EMIT readyChanged();
    }
    // The model owns the watcher and is the context of the connection, so no result is delivered
    // to a destroyed model.
    auto *watcher = new QFutureWatcher<Rows>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        // A newer script or width took its place.
        if (generation != m_generation || watcher->future().resultCount() == 0)
            return;
        install(watcher->future().takeResult());
    });
    // Started after the connection is made, so a quick finish is not missed. The job gets its own
    // copies of the script and the width.
    watcher->setFuture(QtConcurrent::run(&ScriptLineModel::split, m_script, m_columns));
}

void ScriptLineModel::install(Rows rows)
{
    const int lines = m_rows.lines;
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (lines != m_rows.lines)
        Q_EMIT lineCountChanged();
    // Announced last, so whoever waits for the rows finds them in place.
    if (!m_ready) {
        m_ready = true;
        Q_EMIT readyChanged();
    }
}

int ScriptLineModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.starts.size());
}

// Expects a valid row. The break itself is left out: "ab\ncd\n" has starts 0 and 3, so row 0 ends
// at 3 - 1 = 2 and the last row at 6 - 1 = 5. A wrapped row has no break and ends where the next
// one starts.
qsizetype ScriptLineModel::rowEnd(int row) const
{
    const size_t next = size_t(row) + 1;
    if (next < m_rows.starts.size())
        return m_rows.continued[next] ? m_rows.starts[next] : m_rows.starts[next] - 1;
    return m_script.endsWith(u'\n') ? m_script.size() - 1 : m_script.size();
}

// The starts ascend, so the row is the one before the first start past the offset. With starts 0
// and 6, offset 5 is in row 0 and offset 6 in row 1. Without rows the result is 0.
int ScriptLineModel::rowOf(qsizetype offset) const
{
    const auto after = std::upper_bound(m_rows.starts.begin(), m_rows.starts.end(), offset);
    return std::max(0, int(after - m_rows.starts.begin()) - 1);
}

// Counts each unit by its shown length, tabs and surrogates included, unlike widthAt. offsetAt
// counts the same way, so the two translate back and forth consistently.
int ScriptLineModel::shownColumn(int row, qsizetype offset) const
{
    int column = 0;
    for (qsizetype i = rowStart(row); i < offset; ++i)
        column += VisibleText::shownLength(m_script.at(i).unicode());
    return column;
}

QString ScriptLineModel::rowText(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return VisibleText::of(QStringView(m_script).mid(rowStart(row), rowEnd(row) - rowStart(row)));
}

QVariant ScriptLineModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    switch (role) {
    case TextRole: return rowText(row);
    case ContinuedRole: return bool(m_rows.continued[size_t(row)]);
    case SelectedFromRole:
    case SelectedToRole: {
        // The selection is clipped to the row. With rows 0 to 6 and 6 to 11 and letters of one
        // column, a selection of 4 to 8 gives columns 4 to 6 in the first and 0 to 2 in the
        // second. A row it does not touch gives -1 for both roles.
        const qsizetype from = std::max(m_selectionStart, rowStart(row));
        const qsizetype to = std::min(m_selectionEnd, rowEnd(row));
        if (from >= to)
            return -1;
        return shownColumn(row, role == SelectedFromRole ? from : to);
    }
    default: return {};
    }
}

QHash<int, QByteArray> ScriptLineModel::roleNames() const
{
    return {{TextRole, "text"},
            {ContinuedRole, "continued"},
            {SelectedFromRole, "selectedFrom"},
            {SelectedToRole, "selectedTo"}};
}

// Positions outside the text are clamped: above the first row gives 0, below the last gives its
// end, and a column past a row gives that row's end.
qsizetype ScriptLineModel::offsetAt(int row, int column) const
{
    if (m_rows.starts.empty() || row < 0)
        return 0;
    if (row >= rowCount())
        return rowEnd(rowCount() - 1);
    const qsizetype start = rowStart(row);
    const qsizetype end = rowEnd(row);
    int shown = 0;
    for (qsizetype i = start; i < end; ++i) {
        const int width = VisibleText::shownLength(m_script.at(i).unicode());
        if (column < shown + width) {
            // The nearer edge wins when a character is shown several columns wide: of 6 columns,
            // column 2 falls before it (4 < 6) and column 3 after it.
            qsizetype at = (column - shown) * 2 < width ? i : i + 1;
            // Never between the two halves of a pair.
            if (at > start && at < end && m_script.at(at).isLowSurrogate() && m_script.at(at - 1).isHighSurrogate())
                --at;
            return at;
        }
        shown += width;
    }
    return end;
}

void ScriptLineModel::select(int anchorRow, int anchorColumn, int row, int column)
{
    // The anchor may lie after the current position when dragging backwards, so the two are put in
    // order below.
    const qsizetype anchor = offsetAt(anchorRow, anchorColumn);
    const qsizetype here = offsetAt(row, column);
    setSelection(std::min(anchor, here), std::max(anchor, here));
}

void ScriptLineModel::selectAll()
{
    setSelection(0, m_script.size());
}

void ScriptLineModel::clearSelection()
{
    setSelection(0, 0);
}

void ScriptLineModel::setSelection(qsizetype start, qsizetype end)
{
    if (start == m_selectionStart && end == m_selectionEnd)
        return;
    const bool had = hasSelection();
    const qsizetype oldStart = m_selectionStart;
    const qsizetype oldEnd = m_selectionEnd;
    m_selectionStart = start;
    m_selectionEnd = end;
    // With no rows there is no index to report, and the reset that installs them makes views read
    // the selection anyway. An empty selection is left out of the range: going from none to 50 to
    // 60 refreshes only those rows, not everything from the top.
    if (!m_rows.starts.empty() && (had || hasSelection())) {
        // The rows of the old and the new selection show what changed.
        const qsizetype from = had && hasSelection() ? std::min(oldStart, start) : had ? oldStart : start;
        const qsizetype to = had && hasSelection() ? std::max(oldEnd, end) : had ? oldEnd : end;
        Q_EMIT dataChanged(index(rowOf(from)), index(rowOf(to)), {SelectedFromRole, SelectedToRole});
    }
    Q_EMIT selectionChanged();
}

QString ScriptLineModel::selectedText() const
{
    // Taken from the script itself, so it holds the real characters and not the written-out forms
    // that rowText shows.
    return m_script.mid(m_selectionStart, m_selectionEnd - m_selectionStart);
}

void ScriptLineModel::copy()
{
    // With nothing selected the whole script is copied.
    if (m_copy)
        m_copy(hasSelection() ? selectedText() : m_script);
}
