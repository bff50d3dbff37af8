#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// What the window says when Orvel's history store cannot be opened: why,
// and which file. Orvel does not start without its store and leaves the file
// as it is (never overwritten, moved or repaired), so the window says what
// the user can do, and its Quit ends Orvel. Main thread only.
class StoreFailureController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application when the store fails")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString explanation READ explanation CONSTANT)
    Q_PROPERTY(QString reason READ reason CONSTANT)
    Q_PROPERTY(QString path READ path CONSTANT)
    Q_PROPERTY(QString advice READ advice CONSTANT)

public:
    StoreFailureController(const QString &path, const QString &reason, QObject *parent = nullptr);

    QString title() const;
    QString explanation() const;
    QString reason() const { return m_reason; }
    QString path() const { return m_path; }
    QString advice() const;

    // The Quit button, or the window closed.
    Q_INVOKABLE void quit();

Q_SIGNALS:
    void quitRequested();

private:
    QString m_path;
    QString m_reason;
};
