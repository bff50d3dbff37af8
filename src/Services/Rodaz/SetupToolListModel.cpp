/*
 * Exposes the tool rows of a setup run to QML as a flat list model and turns each status into a
 * word. setTools() swaps the whole list inside a model reset, while setStatus() edits one existing
 * row in place and announces just its two roles. Both end with changed(), whether or not a value
 * differed.
 */
#include "Services/Rodaz/SetupToolListModel.h"

QString SetupTool::statusName(Status status)
{
    switch (status) {
    case Status::pending: return QStringLiteral("pending");
    case Status::installing: return QStringLiteral("installing");
    case Status::installed: return QStringLiteral("installed");
    case Status::skipped: return QStringLiteral("skipped");
    case Status::failed: return QStringLiteral("failed");
    case Status::optional: return QStringLiteral("optional");
    }
    return {};
}

SetupToolListModel::SetupToolListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int SetupToolListModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children, so a valid parent counts none.
    return parent.isValid() ? 0 : int(m_tools.size());
}

QVariant SetupToolListModel::data(const QModelIndex &index, int role) const
{
    // Once this passes, the row lies within m_tools and at() needs no check of its own.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SetupTool &tool = m_tools.at(index.row());
    switch (role) {
    case ToolIdRole: return tool.id;
    case Qt::DisplayRole:
    case NameRole: return tool.name;
    case DescriptionRole: return tool.description;
    case IconRole: return tool.icon;
    case StatusRole: return SetupTool::statusName(tool.status);
    case MessageRole: return tool.message;
    default: return {};
    }
}

QHash<int, QByteArray> SetupToolListModel::roleNames() const
{
    return {{ToolIdRole, "toolId"},   {NameRole, "name"},     {DescriptionRole, "description"},
            {IconRole, "icon"},       {StatusRole, "status"}, {MessageRole, "message"}};
}

void SetupToolListModel::setTools(const QList<SetupTool> &tools)
{
    // Compared before the assignment below, which would make the sizes equal.
    const bool countChanges = tools.size() != m_tools.size();
    beginResetModel();
    m_tools = tools;
    endResetModel();
    if (countChanges)
        Q_EMIT countChanged();
    Q_EMIT changed();
}

void SetupToolListModel::setStatus(int row, SetupTool::Status status, const QString &message)
{
    if (row < 0 || row >= m_tools.size())
        return;
    SetupTool &tool = m_tools[row];
    tool.status = status;
    // A message given with another status is dropped, so a row that leaves failed does not keep
    // its old reason.
    tool.message = status == SetupTool::Status::failed || status == SetupTool::Status::optional ? message : QString();
    const QModelIndex changedIndex = index(row);
    Q_EMIT dataChanged(changedIndex, changedIndex, {StatusRole, MessageRole});
    Q_EMIT changed();
}
