#pragma once

#include "Platform/PermissionChecks.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

// The permissions still missing, in the fixed order microphone,
// accessibility, screen recording. Each row: icon (a symbol name), name (shown
// to the user) and permission (the key PermissionWatch.request() takes).
class MissingPermissionsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of a PermissionWatch")

public:
    enum Role { IconRole = Qt::UserRole + 1, NameRole, PermissionRole };

    explicit MissingPermissionsModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QList<Permission> permissions() const { return m_missing; }
    // Takes the missing set in any order; rows keep the fixed order.
    void setMissing(const QList<Permission> &missing);

    static QString icon(Permission permission);
    static QString name(Permission permission);
    static QString key(Permission permission);
    static std::optional<Permission> fromKey(const QString &key);
    static const QList<Permission> &order();

private:
    QList<Permission> m_missing;
};
