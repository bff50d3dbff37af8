/*
 * Presents the audio devices to a view with one extra row in front for the default choice, so row
 * r stands for device r - 1. A new device list resets the model, while a new selection only
 * refreshes the mark. The selection is kept as an id, not a row, so it holds when the list
 * changes.
 */
#include "Views/Settings/AudioDeviceListModel.h"

#include <QCoreApplication>

int AudioDeviceListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_devices.size()) + 1;
}

QVariant AudioDeviceListModel::data(const QModelIndex &index, int role) const
{
    // Bounds the row, which keeps at(row - 1) below in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const bool isDefaultRow = index.row() == 0;
    const QString id = isDefaultRow ? QStringLiteral("default") : m_devices.at(index.row() - 1).id;
    switch (role) {
    case DeviceIdRole: return id;
    case NameRole:
        return isDefaultRow ? QCoreApplication::translate("ModelSettings", "Default") : m_devices.at(index.row() - 1).name;
    case IsSelectedRole: return id == m_selectedId;
    default: return {};
    }
}

QHash<int, QByteArray> AudioDeviceListModel::roleNames() const
{
    return {{DeviceIdRole, "deviceId"}, {NameRole, "name"}, {IsSelectedRole, "isSelected"}};
}

void AudioDeviceListModel::setDevices(const QList<AudioInputDevice> &devices)
{
    if (devices == m_devices)
        return;
    beginResetModel();
    m_devices = devices;
    endResetModel();
}

void AudioDeviceListModel::setSelectedId(const QString &id)
{
    if (id == m_selectedId)
        return;
    m_selectedId = id;
    // The mark leaves one row and may appear on another, so the whole range is announced instead
    // of looking up both.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), {IsSelectedRole});
}
