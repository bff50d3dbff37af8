#pragma once

#include "Models/TranscriptionLanguage.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class AppState;

Q_MOC_INCLUDE("Models/AppState.h")

// The Language page: the chips to show for the search text and the show-all
// choice, and choosing one. The rows are the listed languages, the chosen one
// marked.
class LanguageSettingsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AppState *state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool showAll READ showAll WRITE setShowAll NOTIFY showAllChanged)
    Q_PROPERTY(int languageCount READ languageCount CONSTANT)

public:
    enum Role { CodeRole = Qt::UserRole + 1, DisplayNameRole, ShortNameRole, FlagRole, IsSelectedRole };

    static constexpr int kCollapsedLimit = 24;

    explicit LanguageSettingsModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    AppState *state() const { return m_state; }
    void setState(AppState *state);
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    bool showAll() const { return m_showAll; }
    void setShowAll(bool value);
    int languageCount() const;

    // Stores the language (also when it is the current one) and announces it.
    Q_INVOKABLE void choose(const QString &code);

    // The languages listed: every name containing the search text (case
    // ignored, text not trimmed); else all, or the first 24 with the current
    // language appended when it is not among them.
    static QList<TranscriptionLanguage> filteredLanguages(const QString &searchText, bool showAll,
                                                          TranscriptionLanguage current);

Q_SIGNALS:
    void stateChanged();
    void searchTextChanged();
    void showAllChanged();

private:
    void refresh();
    TranscriptionLanguage current() const;

    QPointer<AppState> m_state;
    QString m_searchText;
    bool m_showAll = false;
    QList<TranscriptionLanguage> m_rows;
    QMetaObject::Connection m_languageConnection;
};
