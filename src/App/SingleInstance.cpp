/*
 * Uses a local socket to tell whether another launch is already running. claim() first tries to
 * reach a listener through handOver(); only when none answers does it remove the socket file and
 * listen itself. Later launches then arrive through newConnection, and readRequest() turns their
 * request lines into signals.
 */
#include "App/SingleInstance.h"

#include "Core/Logging.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

#include <unistd.h>

namespace {

const QByteArray kReopen = QByteArrayLiteral("reopen\n");
constexpr int kWaitMilliseconds = 2000;

} // namespace

SingleInstance::SingleInstance(const QString &socketPath, QObject *parent)
    : QObject(parent)
    , m_socketPath(socketPath)
{
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
            // Bytes may have arrived before readyRead was connected, so the socket is also read
            // once by hand.
            readRequest(socket);
        }
    });
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultSocketPath()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return runtime + QStringLiteral("/orvel.socket");
    // The user id keeps users apart in a shared temp folder: uid 1000 gives orvel-1000.socket.
    return QDir::tempPath() + QStringLiteral("/orvel-%1.socket").arg(getuid());
}

bool SingleInstance::claim()
{
    if (handOver())
        return false;
    // Nobody answers on the socket; a socket file left by a crashed run goes.
    QLocalServer::removeServer(m_socketPath);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(m_socketPath))
        qCInfo(lcApp).noquote() << QStringLiteral("[Setup] Cannot listen on %1: %2")
                                       .arg(m_socketPath, m_server.errorString());
    return true;
}

bool SingleInstance::handOver()
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(kWaitMilliseconds))
        return false;
    socket.write(kReopen);
    socket.flush();
    // The caller exits without running an event loop, so the bytes must leave here.
    socket.waitForBytesWritten(kWaitMilliseconds);
    socket.disconnectFromServer();
    return true;
}

void SingleInstance::readRequest(QLocalSocket *socket)
{
    // An unfinished line stays buffered until the next readyRead; complete lines that differ from
    // kReopen are read and dropped.
    while (socket->canReadLine()) {
        if (socket->readLine() == kReopen)
            Q_EMIT reopenRequested();
    }
}
