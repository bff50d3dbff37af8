#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One optional command-line tool that system setup installs with the tool
// manager, and how far its installation has come.
struct SetupTool {
    // optional: a tool that needs a system service (a daemon the user may
    // not want running); setup never installs it, and the message says
    // which package brings it.
    enum class Status { pending, installing, installed, skipped, failed, optional };

    QString id; // the formula name
    QString name;
    QString description;
    QString icon; // symbol name
    Status status = Status::pending;
    // Why it failed, or what to install for an optional tool; empty for
    // the other statuses.
    QString message;

    friend bool operator==(const SetupTool &, const SetupTool &) = default;

    // The status as QML reads it: "pending", "installing", "installed",
    // "skipped", "failed" or "optional".
    static QString statusName(Status status);
};

// The tool rows of a setup run, one per tool in install order. Roles:
// toolId, name, description, icon, status (a SetupTool::statusName) and
// message (the failure text or what an optional tool needs, else empty).
class SetupToolListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the system setup service")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { ToolIdRole = Qt::UserRole + 1, NameRole, DescriptionRole, IconRole, StatusRole, MessageRole };

    explicit SetupToolListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<SetupTool> &tools() const { return m_tools; }
    // Replaces every row (changed() is emitted even when they are equal).
    void setTools(const QList<SetupTool> &tools);
    // Changes one row's status; nothing for a row that does not exist.
    void setStatus(int row, SetupTool::Status status, const QString &message = QString());

Q_SIGNALS:
    void countChanged();
    // Any assignment of the rows or of one row's status.
    void changed();

private:
    QList<SetupTool> m_tools;
};
