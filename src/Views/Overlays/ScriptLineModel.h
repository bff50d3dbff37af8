#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <vector>

// The script on the approval card as a list of rows, so the card lays out
// only the rows in view and a script of megabytes opens with the window
// answering. A row is a piece of one line, at most `columns` characters wide
// as shown (hidden characters written out, see VisibleText); a longer line
// goes on over the next rows. A short script is split into rows at once; a
// long one on a pool thread, and until that is done the list is empty and
// `ready` is false.
//
// The selection may run over many rows. It is kept as a range of the script
// itself, so a copy gives the script's own characters. Main thread only.
class ScriptLineModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the approval bridge")
    Q_PROPERTY(int columns READ columns WRITE setColumns NOTIFY columnsChanged)
    Q_PROPERTY(bool ready READ isReady NOTIFY readyChanged)
    Q_PROPERTY(int lineCount READ lineCount NOTIFY lineCountChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)
    Q_PROPERTY(int tabColumns READ tabColumns CONSTANT)

public:
    // selectedFrom and selectedTo are the selected columns of the row's
    // text, both -1 when none of it is selected.
    enum Role { TextRole = Qt::UserRole + 1, ContinuedRole, SelectedFromRole, SelectedToRole };
    // A tab moves to the next multiple of this many columns.
    static constexpr int tabWidth = 4;
    int tabColumns() const { return tabWidth; }
    // Scripts up to this many characters are split at once.
    static constexpr qsizetype splitAtOnceLimit = 64 * 1024;

    using CopyToClipboard = std::function<void(const QString &text)>;

    explicit ScriptLineModel(QObject *parent = nullptr);
    ~ScriptLineModel() override;

    QString script() const { return m_script; }
    void setScript(const QString &script);

    // How many characters fit in a row; the view sets it from its width.
    int columns() const { return m_columns; }
    void setColumns(int columns);

    // The rows show the current script.
    bool isReady() const { return m_ready; }
    // The script's lines (a line that goes on over several rows counts once).
    int lineCount() const { return m_rows.lines; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // A row as shown.
    QString rowText(int row) const;
    // The place in the script at a column of a row as shown; a column inside
    // a written-out character goes to its nearer end.
    qsizetype offsetAt(int row, int column) const;

    // Selects from where the pointer went down to where it is now.
    Q_INVOKABLE void select(int anchorRow, int anchorColumn, int row, int column);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void clearSelection();
    bool hasSelection() const { return m_selectionEnd > m_selectionStart; }
    Q_INVOKABLE QString selectedText() const;
    // Puts the selection on the clipboard, or the whole script when nothing
    // is selected.
    Q_INVOKABLE void copy();
    void setCopyToClipboard(CopyToClipboard copy) { m_copy = std::move(copy); }

Q_SIGNALS:
    void columnsChanged();
    void readyChanged();
    void lineCountChanged();
    void selectionChanged();

public:
    // Where each row starts in the script; `continued` marks a row that goes
    // on with the line of the row before.
    struct Rows
    {
        std::vector<qsizetype> starts;
        std::vector<bool> continued;
        int lines = 0;
    };
    static Rows split(const QString &script, int columns);

private:
    void resplit();
    void install(Rows rows);
    void setSelection(qsizetype start, qsizetype end);
    qsizetype rowStart(int row) const { return m_rows.starts[size_t(row)]; }
    qsizetype rowEnd(int row) const;
    int rowOf(qsizetype offset) const;
    int shownColumn(int row, qsizetype offset) const;

    QString m_script;
    int m_columns = 48;
    Rows m_rows;
    bool m_ready = true;
    quint64 m_generation = 0;
    qsizetype m_selectionStart = 0;
    qsizetype m_selectionEnd = 0;
    CopyToClipboard m_copy;
};
