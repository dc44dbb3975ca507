#include "shell/SingleInstance.h"

#include "platform/core/FileOps.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

std::string runtimeDirectory()
{
    const std::string dir = Paths::join(Paths::appHome(), "run");
    FileOps::createDirectories(dir, 0700);
    ::chmod(dir.c_str(), 0700);
    return dir;
}

bool peerIsOwnUser(QLocalSocket *socket)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    return ::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
           credentials.uid == ::getuid();
}

} // namespace

std::string SingleInstance::socketPath()
{
    return Paths::join(runtimeDirectory(), "instance");
}

bool SingleInstance::forward(const std::string &message)
{
    const std::string path = socketPath();
    sockaddr_un address{};
    if (message.size() >= maximumMessage || path.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool sent = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    const std::string line = message + "\n";
    for (size_t done = 0; sent && done < line.size();) {
        const ssize_t n = ::send(fd, line.data() + done, line.size() - done, MSG_NOSIGNAL);
        sent = n > 0;
        done += sent ? size_t(n) : 0;
    }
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

void SingleInstance::accept()
{
    while (QLocalSocket *socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsOwnUser(socket)) {
            socket->abort();
            continue;
        }
        auto readLine = [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() >= qint64(maximumMessage))
                    socket->abort();
                return;
            }
            const QByteArray line = socket->readLine(maximumMessage).trimmed();
            socket->disconnectFromServer();
            if (onMessage_)
                onMessage_(line.toStdString());
        };
        connect(socket, &QLocalSocket::readyRead, this, readLine);
        readLine();
    }
}
