/*
 * Serves the languages as rows and narrows them when the search text changes. setSearchText stores
 * the outcome of filtered in m_languages, which rowCount and data then read.
 */
#include "Views/Window/LanguageListModel.h"

LanguageListModel::LanguageListModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_languages(allCases<TranscriptionLanguage>())
{
}

QList<TranscriptionLanguage> LanguageListModel::filtered(const QString &searchText)
{
    if (searchText.isEmpty())
        return allCases<TranscriptionLanguage>();
    QList<TranscriptionLanguage> result;
    for (TranscriptionLanguage language : allCases<TranscriptionLanguage>()) {
        if (displayName(language).contains(searchText, Qt::CaseInsensitive)
            || shortName(language).contains(searchText, Qt::CaseInsensitive))
            result.append(language);
    }
    return result;
}

void LanguageListModel::setSearchText(const QString &text)
{
    if (m_searchText == text)
        return;
    m_searchText = text;
    // The list may change only between these two calls, because views hold row positions.
    // Filtering starts from the full table, so a shorter text brings rows back.
    beginResetModel();
    m_languages = filtered(text);
    endResetModel();
    Q_EMIT searchTextChanged();
}

int LanguageListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: only the invisible root has rows, and an item has no children.
    return parent.isValid() ? 0 : int(m_languages.size());
}

QVariant LanguageListModel::data(const QModelIndex &index, int role) const
{
    // Turns away rows out of range and indexes of other models before at(), which requires a valid
    // position.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TranscriptionLanguage language = m_languages.at(index.row());
    switch (role) {
    case IdRole: return rawValue(language);
    case Qt::DisplayRole:
    case DisplayNameRole: return displayName(language);
    case ShortNameRole: return shortName(language);
    case FlagRole: return flag(language);
    default: return {};
    }
}

QHash<int, QByteArray> LanguageListModel::roleNames() const
{
    return {{IdRole, "languageId"}, {DisplayNameRole, "displayName"}, {ShortNameRole, "shortName"}, {FlagRole, "flag"}};
}
