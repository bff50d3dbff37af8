#pragma once

#include "Models/AudioInputDevice.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// The rows of the Model page's audio input list: "Default" first, then every
// input device; the row whose id is the chosen one is marked.
class AudioDeviceListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the Model page")

public:
    enum Role { DeviceIdRole = Qt::UserRole + 1, NameRole, IsSelectedRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<AudioInputDevice> &devices() const { return m_devices; }
    void setDevices(const QList<AudioInputDevice> &devices);
    void setSelectedId(const QString &id);

private:
    QList<AudioInputDevice> m_devices;
    QString m_selectedId;
};
