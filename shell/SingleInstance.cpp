#include "shell/SingleInstance.h"

#include "platform/core/FileOps.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A running app that does not take a request within this time is treated as absent.
constexpr timeval forwardTimeout{5, 0};

bool peerIsOwnUser(QLocalSocket *socket)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    return ::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
           credentials.uid == ::getuid();
}

bool sendAll(int fd, const std::string &bytes)
{
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

} // namespace

std::string SingleInstance::socketPath()
{
    return Paths::join(Paths::runtime(), "instance");
}

bool SingleInstance::forward(const std::vector<std::string> &messages)
{
    const std::string path = socketPath();
    sockaddr_un address{};
    std::string lines;
    for (const auto &message : messages) {
        if (message.size() >= maximumMessage || message.find('\n') != std::string::npos)
            return false;
        lines += message + "\n";
    }
    if (path.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Bounds the wait in connect() and send() when the running app is stuck.
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &forwardTimeout, sizeof forwardTimeout);
    const bool sent = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 && sendAll(fd, lines);
    ::close(fd);
    return sent;
}

SingleInstance::SingleInstance() = default;
SingleInstance::~SingleInstance() = default;

bool SingleInstance::listen(std::function<void(const std::string &)> onMessage)
{
    onMessage_ = std::move(onMessage);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    const QString path = QString::fromStdString(socketPath());
    // Nobody answered on the socket (forward() failed before this), so a file there is stale.
    QLocalServer::removeServer(path);
    if (!server_->listen(path)) {
        Log::write("Could not listen on %@: %@", {path.toStdString(), server_->errorString().toStdString()});
        return false;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

size_t SingleInstance::openConnections()
{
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
        readLines(socket);
    }
}

void SingleInstance::adopt(QLocalSocket *socket)
{
    if (openConnections() >= maximumConnections) {
        QLocalSocket *oldest = connections_.front();
        connections_.pop_front();
        oldest->abort();
    }
    connections_.emplace_back(socket);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readLines(socket); });
    QTimer::singleShot(connectionTimeout_, socket, [socket] { socket->abort(); });
}

void SingleInstance::readLines(QLocalSocket *socket)
{
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine(qint64(maximumMessage));
        if (!line.endsWith('\n')) {
            socket->abort();
            return;
        }
        if (onMessage_)
            onMessage_(line.trimmed().toStdString());
    }
    if (socket->bytesAvailable() >= qint64(maximumMessage))
        socket->abort();
}
