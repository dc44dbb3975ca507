/*
 * Qt side of the single-instance listener. listen() takes the lock if this object does not hold it
 * yet, then serves the handed-over listening socket or a new one through a QLocalServer. accept()
 * drains pending connections, aborts peers of another user and passes the rest to adopt(), which
 * caps the open count and arms a per-connection timeout. readLines() hands each complete, trimmed
 * line to the message callback. Sockets delete themselves once disconnected, which turns their
 * QPointer entries null.
 */
#include "shell/SingleInstance.h"

#include "platform/core/Log.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <algorithm>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Compares the kernel's user id for the connecting process with this process's; a failing query
// counts as another user.
bool peerIsOwnUser(QLocalSocket *socket)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    return ::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
           credentials.uid == ::getuid();
}

} // namespace

SingleInstance::SingleInstance(int lockFile) : lockFile_(lockFile) {}

SingleInstance::~SingleInstance()
{
    // Stops listening before closing the lock file releases the lock.
    server_.reset();
    if (lockFile_ >= 0)
        ::close(lockFile_);
}

bool SingleInstance::listen(std::function<void(const std::string &)> onMessage)
{
    if (lockFile_ < 0)
        lockFile_ = takeLock();
    if (lockFile_ < 0) {
        Log::write("Another process holds %@", {lockPath()});
        return false;
    }
    onMessage_ = std::move(onMessage);
    server_ = std::make_unique<QLocalServer>();
    int listener = inheritedListener();
    if (listener < 0)
        listener = listenForRequests();
    if (listener < 0 || !server_->listen(qintptr(listener))) {
        Log::write("Could not listen on %@: %@", {socketPath(), server_->errorString().toStdString()});
        if (listener >= 0)
            ::close(listener);
        return false;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

size_t SingleInstance::openConnections()
{
    // A QPointer becomes null once its socket is deleted after disconnecting, so only live sockets
    // are counted.
    std::erase_if(connections_, [](const QPointer<QLocalSocket> &socket) { return socket.isNull(); });
    return connections_.size();
}

void SingleInstance::accept()
{
    while (QLocalSocket *socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsOwnUser(socket)) {
            socket->abort();
            continue;
        }
        adopt(socket);
        // Takes lines that arrived before the readyRead connection was made.
        readLines(socket);
    }
}

void SingleInstance::adopt(QLocalSocket *socket)
{
    // With 32 open, the oldest is aborted and dropped before the new one is appended; nulls were
    // erased first, so the front is a live socket.
    if (openConnections() >= maximumConnections) {
        QLocalSocket *oldest = connections_.front();
        connections_.pop_front();
        oldest->abort();
    }
    connections_.emplace_back(socket);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readLines(socket); });
    // The socket is the timer's context, so a socket deleted earlier cancels the call.
    QTimer::singleShot(connectionTimeout_, socket, [socket] { socket->abort(); });
}

void SingleInstance::readLines(QLocalSocket *socket)
{
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine(qint64(maximumMessage));
        // A line over the limit comes back without its newline and ends the connection.
        if (!line.endsWith('\n')) {
            socket->abort();
            return;
        }
        if (onMessage_)
            onMessage_(line.trimmed().toStdString());
    }
    // Unterminated data already at the limit can never become an accepted line.
    if (socket->bytesAvailable() >= qint64(maximumMessage))
        socket->abort();
}
