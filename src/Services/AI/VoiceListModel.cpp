/*
 * Feeds a copy of a voice list to a view, one row per voice.
 */
#include "Services/AI/VoiceListModel.h"

int VoiceListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a row asked for its children reports none.
    return parent.isValid() ? 0 : int(m_voices.size());
}

QVariant VoiceListModel::data(const QModelIndex &index, int role) const
{
    // Rows outside the list stop here, which keeps at() below within range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const Voice &voice = m_voices.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole: return voice.name;
    case VoiceIdRole: return voice.id;
    case CategoryRole: return voice.category;
    case SubtitleRole: return voice.subtitle();
    case IsCustomRole: return voice.isCustom();
    default: return QVariant();
    }
}

QHash<int, QByteArray> VoiceListModel::roleNames() const
{
    return {
        {VoiceIdRole, "voiceId"}, {NameRole, "name"},         {CategoryRole, "category"},
        {SubtitleRole, "subtitle"}, {IsCustomRole, "isCustom"},
    };
}

void VoiceListModel::setVoices(const QList<Voice> &voices)
{
    if (voices == m_voices)
        return;
    // Views must hear of the reset before the rows change, and again afterwards.
    beginResetModel();
    m_voices = voices;
    endResetModel();
}
