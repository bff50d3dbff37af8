/*
 * Lists the missing permissions, one row each, in the fixed sequence of order(). setMissing fills
 * m_missing, which rowCount and data read. Rows hand out a permission as a text key, and fromKey
 * turns such a key back into the enum value.
 */
#include "Views/Window/MissingPermissionsModel.h"

MissingPermissionsModel::MissingPermissionsModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

// Both setMissing and fromKey walk this list, so a permission left out of it could be neither
// shown nor found by key.
const QList<Permission> &MissingPermissionsModel::order()
{
    static const QList<Permission> fixed = {Permission::microphone, Permission::accessibility,
                                            Permission::screenRecording};
    return fixed;
}

QString MissingPermissionsModel::icon(Permission permission)
{
    switch (permission) {
    case Permission::microphone: return QStringLiteral("mic.fill");
    case Permission::accessibility: return QStringLiteral("checkmark.seal.fill");
    case Permission::screenRecording: return QStringLiteral("rectangle.on.rectangle");
    }
    return {};
}

QString MissingPermissionsModel::name(Permission permission)
{
    switch (permission) {
    case Permission::microphone: return QStringLiteral("Microphone");
    case Permission::accessibility: return QStringLiteral("Accessibility");
    case Permission::screenRecording: return QStringLiteral("Screen Recording");
    }
    return {};
}

QString MissingPermissionsModel::key(Permission permission)
{
    switch (permission) {
    case Permission::microphone: return QStringLiteral("microphone");
    case Permission::accessibility: return QStringLiteral("accessibility");
    case Permission::screenRecording: return QStringLiteral("screenRecording");
    }
    return {};
}

// Compares against key() itself, so the two directions cannot drift apart. The match is
// case-sensitive, and unknown text gives no value.
std::optional<Permission> MissingPermissionsModel::fromKey(const QString &text)
{
    for (Permission permission : order()) {
        if (key(permission) == text)
            return permission;
    }
    return std::nullopt;
}

int MissingPermissionsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_missing.size());
}

QVariant MissingPermissionsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Permission permission = m_missing.at(index.row());
    switch (role) {
    case IconRole: return icon(permission);
    case Qt::DisplayRole:
    case NameRole: return name(permission);
    case PermissionRole: return key(permission);
    default: return {};
    }
}

QHash<int, QByteArray> MissingPermissionsModel::roleNames() const
{
    return {{IconRole, "icon"}, {NameRole, "name"}, {PermissionRole, "permission"}};
}

void MissingPermissionsModel::setMissing(const QList<Permission> &missing)
{
    QList<Permission> ordered;
    // Walking the fixed order sorts the input and drops duplicates: screenRecording, microphone,
    // microphone becomes microphone, screenRecording.
    for (Permission permission : order()) {
        if (missing.contains(permission))
            ordered.append(permission);
    }
    // Compared after sorting, so the same set in another order causes no reset, which would make
    // views rebuild their rows.
    if (ordered == m_missing)
        return;
    beginResetModel();
    m_missing = ordered;
    endResetModel();
}
