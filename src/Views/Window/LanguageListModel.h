#pragma once

#include "Models/TranscriptionLanguage.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

// The transcription languages of the language picker, narrowed by a search
// text. Roles: languageId (the raw value), displayName, shortName, flag.
class LanguageListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)

public:
    enum Role { IdRole = Qt::UserRole + 1, DisplayNameRole, ShortNameRole, FlagRole };

    explicit LanguageListModel(QObject *parent = nullptr);

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Every language when the text is empty (spaces are not empty); else, in
    // table order, those whose display name or short name contains the text,
    // ignoring case.
    static QList<TranscriptionLanguage> filtered(const QString &searchText);

Q_SIGNALS:
    void searchTextChanged();

private:
    QString m_searchText;
    QList<TranscriptionLanguage> m_languages;
};
