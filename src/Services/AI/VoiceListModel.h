#pragma once

#include "Services/AI/Voice.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// A list of voices for a view: one row per voice, in catalog order.
class VoiceListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the voice catalog")

public:
    enum Role { VoiceIdRole = Qt::UserRole + 1, NameRole, CategoryRole, SubtitleRole, IsCustomRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<Voice> &voices() const { return m_voices; }
    // Resets the rows only when the list differs.
    void setVoices(const QList<Voice> &voices);

private:
    QList<Voice> m_voices;
};
