/*
 * Turns the search text, the show-all flag and the current language into the rows of a list. Each
 * setter stores its value and then calls refresh(), which computes the rows with
 * filteredLanguages() and tells the view what changed. choose() writes only to AppState; the mark
 * follows when languageChanged leads back to refresh().
 */
#include "Views/Settings/LanguageSettingsModel.h"

#include "Models/AppState.h"

#include <QCoreApplication>

LanguageSettingsModel::LanguageSettingsModel(QObject *parent)
    : QAbstractListModel(parent)
{
    // Fills the rows before a state is set, with the fallback of current() as the language.
    refresh();
}

int LanguageSettingsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant LanguageSettingsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TranscriptionLanguage language = m_rows.at(index.row());
    switch (role) {
    case CodeRole: return rawValue(language);
    case DisplayNameRole: return displayName(language);
    case ShortNameRole: return shortName(language);
    case FlagRole: return flag(language);
    // Worked out on each read, not stored, so a language change needs only a dataChanged for this
    // role.
    case IsSelectedRole: return language == current();
    default: return {};
    }
}

QHash<int, QByteArray> LanguageSettingsModel::roleNames() const
{
    return {{CodeRole, "code"},
            {DisplayNameRole, "displayName"},
            {ShortNameRole, "shortName"},
            {FlagRole, "flag"},
            {IsSelectedRole, "isSelected"}};
}

void LanguageSettingsModel::setState(AppState *state)
{
    if (m_state == state)
        return;
    // Disconnecting the empty connection of the first call does nothing; later it stops the
    // previous state from refreshing this list.
    disconnect(m_languageConnection);
    m_state = state;
    if (state)
        m_languageConnection = connect(state, &AppState::languageChanged, this, &LanguageSettingsModel::refresh);
    Q_EMIT stateChanged();
    refresh();
}

void LanguageSettingsModel::setSearchText(const QString &text)
{
    if (m_searchText == text)
        return;
    m_searchText = text;
    Q_EMIT searchTextChanged();
    refresh();
}

void LanguageSettingsModel::setShowAll(bool value)
{
    if (m_showAll == value)
        return;
    m_showAll = value;
    Q_EMIT showAllChanged();
    refresh();
}

int LanguageSettingsModel::languageCount() const { return int(allCases<TranscriptionLanguage>().size()); }

TranscriptionLanguage LanguageSettingsModel::current() const
{
    // Hindi stands in while no state is set, and also after the state is destroyed, since QPointer
    // then turns null.
    return m_state ? m_state->language() : TranscriptionLanguage::hindi;
}

void LanguageSettingsModel::choose(const QString &code)
{
    if (!m_state)
        return;
    // A code that matches no language falls out of the loop without a change or a toast.
    for (const TranscriptionLanguage language : allCases<TranscriptionLanguage>()) {
        if (rawValue(language) == code) {
            m_state->setLanguage(language);
            m_state->showToast(QCoreApplication::translate("LanguageSettings", "%1 selected").arg(displayName(language)),
                               QStringLiteral("checkmark.circle.fill"));
            return;
        }
    }
}

QList<TranscriptionLanguage> LanguageSettingsModel::filteredLanguages(const QString &searchText, bool showAll,
                                                                      TranscriptionLanguage current)
{
    const QList<TranscriptionLanguage> &all = allCases<TranscriptionLanguage>();
    // A search overrides showAll and does not add the current language, so a text without matches
    // gives an empty list.
    if (!searchText.isEmpty()) {
        QList<TranscriptionLanguage> matches;
        for (const TranscriptionLanguage language : all) {
            if (displayName(language).contains(searchText, Qt::CaseInsensitive))
                matches.append(language);
        }
        return matches;
    }
    if (showAll)
        return all;
    // The minimum keeps first() in range when there are fewer languages than the limit. With a
    // longer list, a current language at index 30 gives 25 rows, one at index 10 gives 24.
    QList<TranscriptionLanguage> listed = all.first(std::min<qsizetype>(kCollapsedLimit, all.size()));
    if (!listed.contains(current))
        listed.append(current);
    return listed;
}

void LanguageSettingsModel::refresh()
{
    const QList<TranscriptionLanguage> rows = filteredLanguages(m_searchText, m_showAll, current());
    // A reset makes the view rebuild its items, so it is kept for rows that really differ.
    // Choosing another of the first 24 in the collapsed list can leave the rows equal, and then
    // only the mark is refreshed.
    if (rows != m_rows) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    } else if (!m_rows.isEmpty()) {
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), {IsSelectedRole});
    }
}
