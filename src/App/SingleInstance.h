#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

// One Orvel per user. The first launch listens on a local socket; a later
// launch finds it there, asks it to show its window, and exits. Stands in for
// reopening a running application from the desktop.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(const QString &socketPath = defaultSocketPath(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // $XDG_RUNTIME_DIR/orvel.socket, or a per-user name in the temp folder.
    static QString defaultSocketPath();

    // True: this process is now the one instance. False: another instance
    // answered and has been asked to show its window; this one should exit.
    bool claim();

Q_SIGNALS:
    // A later launch asked for the window.
    void reopenRequested();

private:
    bool handOver();
    void readRequest(QLocalSocket *socket);

    QString m_socketPath;
    QLocalServer m_server;
};
