#include "shell/SingleInstance.h"

#include "platform/core/FileOps.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A running app that does not take a request within this time is treated as absent.
constexpr timeval forwardTimeout{5, 0};
// Between tries to reach an app that is still starting.
constexpr std::chrono::milliseconds retryPause{20};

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

std::string SingleInstance::lockPath()
{
    return Paths::join(Paths::runtime(), "lock");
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

SingleInstance::~SingleInstance()
{
    server_.reset();
    if (lockFile_ >= 0)
        ::close(lockFile_);
}

bool SingleInstance::lock()
{
    if (lockFile_ >= 0)
        return true;
    const int fd = ::open(lockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    // Released by the system when this process ends, however it ends.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    lockFile_ = fd;
    return true;
}

SingleInstance::Claim SingleInstance::claim(const std::vector<std::string> &requests, std::chrono::milliseconds patience)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (lock())
            return Claim::Owned;
        // The app that holds the lock may not listen yet: it is starting.
        if (forward(requests))
            return Claim::Forwarded;
        if (std::chrono::steady_clock::now() >= deadline)
            return Claim::Unanswered;
        std::this_thread::sleep_for(retryPause);
    }
}

bool SingleInstance::listen(std::function<void(const std::string &)> onMessage)
{
    if (!lock()) {
        Log::write("Another process holds %@", {lockPath()});
        return false;
    }
    onMessage_ = std::move(onMessage);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    const QString path = QString::fromStdString(socketPath());
    // This process holds the lock, so a socket file there is one a process that died left.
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
