/*
 * Runs the watch session's socket side: activate() readies the private incoming folder, binds the
 * socket and starts a thread whose run() builds a Server and spins an event loop until stop() ends
 * and joins it. The Server accepts same-user peers, answers their messages through the delegate,
 * hands it received files and sends files to the newest companion that receives. Other threads
 * reach the Server only by queueing calls through server_, guarded by serverMutex_; paths asked
 * for before it exists wait in earlyTransfers_.
 */
#include "platform/services/SocketWatchSession.h"

#include "platform/core/FileOps.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/Paths.h"
#include "platform/services/WatchConnection.h"

#include <QEventLoop>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <cstring>
#include <map>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// A listening socket at path, replacing what a process that died left there; -1 on failure.
int listenAt(const std::string &path)
{
    sockaddr_un address{};
    // sun_path must also hold the terminating NUL copied below, so a path as long as the array is
    // turned down.
    if (path.size() >= sizeof address.sun_path)
        return -1;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    ::unlink(path.c_str());
    // The socket file is limited to its owner before listen() lets connections in; any failing
    // call closes the descriptor.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::chmod(path.c_str(), 0600) != 0 ||
        ::listen(fd, 8) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void emptyDirectory(const std::string &dir)
{
    // Clears what an earlier run left behind, folders included.
    for (const auto &name : FileOps::listDirectory(dir))
        FileOps::removeRecursive(Paths::join(dir, name));
}

} // namespace

// The session's side of its connections, on the session thread.
class SocketWatchSession::Server : public QObject {
public:
    explicit Server(SocketWatchSession &session)
        : session_(session)
    {
        connect(&server_, &QLocalServer::newConnection, this, &Server::accept);
    }

    bool listen(int fd) { return server_.listen(qintptr(fd)); }

    // Runs on the session thread, queued by transferFile() or run(). A receiver already deleted
    // reads as null through its QPointer, and the delegate then hears at once that no companion is
    // there. Ids count up from 1 and lead back to the path when the transfer ends.
    void send(const std::string &path)
    {
        WatchConnection *receiver = receivers_.empty() ? nullptr : receivers_.back().data();
        if (!receiver) {
            if (auto delegate = session_.delegate_.lock())
                delegate->didFinishFileTransfer(path, "no companion connected");
            return;
        }
        const qint64 id = ++lastTransfer_;
        transfers_[id] = path;
        receiver->sendFile(id, QString::fromStdString(path));
    }

private:
    void accept()
    {
        while (QLocalSocket *socket = server_.nextPendingConnection()) {
            // An empty optional compares unequal to getuid(), so a peer whose uid cannot be read
            // is refused too; refused connections are not tracked and delete themselves once
            // closed.
            const auto uid = session_.options_.peerUid(int(socket->socketDescriptor()));
            auto *connection = new WatchConnection(socket, QString::fromStdString(session_.options_.incomingDirectory), this);
            if (uid != ::getuid()) {
                connection->refuse("refused: another user");
                connect(connection, &WatchConnection::closed, connection, &QObject::deleteLater);
                continue;
            }
            connect(connection, &WatchConnection::lineReceived, this,
                    [this, connection](const QJsonObject &line) { handleLine(connection, line); });
            connect(connection, &WatchConnection::fileReceived, this,
                    [this, connection](qint64 id, const QString &path, const QString &name) {
                        handleFile(connection, id, path, name);
                    });
            // Queued: a connection that drops reports its cut-off transfers before it reports its
            // end, and the delegate must not hear of a transfer lost with the companion while the
            // session still counts that companion as reachable.
            connect(connection, &WatchConnection::fileTransferFinished, this, &Server::finishTransfer,
                    Qt::QueuedConnection);
            connect(connection, &WatchConnection::closed, this, [this, connection] { forget(connection); });
        }
    }

    // A hello without "receives": true gets no answer; any type but message or hello gets an error
    // line.
    void handleLine(WatchConnection *connection, const QJsonObject &line)
    {
        const QString type = line.value("type").toString();
        if (type == "message")
            handleMessage(connection, line);
        else if (type == "hello" && line.value("receives").toBool())
            addReceiver(connection);
        else if (type != "hello")
            connection->sendLine({{"type", "error"}, {"error", "unknown type"}});
    }

    // Exactly one reply per message: the delegate's, else an error.
    void handleMessage(WatchConnection *connection, const QJsonObject &line)
    {
        // Copies of answer share the replied flag, so the first of the delegate's reply and the
        // fallback is the only one sent; the QPointer drops a reply whose connection is gone.
        const QJsonValue id = line.value("id");
        auto replied = std::make_shared<bool>(false);
        QPointer<WatchConnection> target(connection);
        auto answer = [target, id, replied](const QString &key, const QJsonValue &value) {
            if (*replied || !target)
                return;
            *replied = true;
            target->sendLine({{"type", "reply"}, {"id", id}, {key, value}});
        };
        const auto delegate = session_.delegate_.lock();
        if (!line.value("message").isObject()) {
            answer("error", "the message is not a dictionary");
        } else if (delegate) {
            try {
                delegate->didReceiveMessage(line.value("message").toObject(),
                                            [answer](const QJsonObject &reply) { answer("reply", reply); });
            } catch (const std::exception &error) {
                Log::write("Watch message failed: %@", {error.what()});
            }
        }
        // Has effect only when nothing was sent by now: no delegate, a delegate that threw, or one
        // that had not replied on return.
        answer("error", "the app could not carry out the message");
    }

    // The file is the delegate's while its callback runs and is removed afterwards; the
    // companion learns whether it was kept.
    void handleFile(WatchConnection *connection, qint64 id, const QString &path, const QString &name)
    {
        // Stays when there is no delegate or it throws; an empty string from the delegate means
        // the file was kept.
        std::string refusal = "the app could not take the file";
        if (const auto delegate = session_.delegate_.lock()) {
            try {
                refusal = delegate->didReceiveFile(path.toStdString(), name.toStdString());
            } catch (const std::exception &error) {
                Log::write("Watch file failed: %@", {error.what()});
            }
        }
        // Removed whatever the delegate did, so it must take the file within its callback.
        QFile::remove(path);
        connection->acknowledgeFile(id, QString::fromStdString(refusal));
    }

    void finishTransfer(qint64 id, const QString &error)
    {
        const auto found = transfers_.find(id);
        if (found == transfers_.end())
            return;
        // Copied first: erase() leaves found dangling.
        const std::string path = found->second;
        transfers_.erase(found);
        if (const auto delegate = session_.delegate_.lock())
            delegate->didFinishFileTransfer(path, error.toStdString());
    }

    void addReceiver(WatchConnection *connection)
    {
        receivers_.push_back(connection);
        ++session_.receivers_;
    }

    void forget(WatchConnection *connection)
    {
        const auto found = std::find(receivers_.begin(), receivers_.end(), connection);
        if (found != receivers_.end()) {
            receivers_.erase(found);
            --session_.receivers_;
        }
        // Deferred, since closed is emitted from inside the connection's own code.
        connection->deleteLater();
    }

    SocketWatchSession &session_;
    QLocalServer server_;
    // Companions that take files, the most recent last.
    std::vector<QPointer<WatchConnection>> receivers_;
    std::map<qint64, std::string> transfers_;
    qint64 lastTransfer_ = 0;
};

std::string SocketWatchSession::defaultSocketPath()
{
    return Paths::join(Paths::runtime(), "watch");
}

std::string SocketWatchSession::defaultIncomingDirectory()
{
    return Paths::join(Paths::runtime(), "watch-incoming");
}

std::optional<uid_t> SocketWatchSession::credentialsUid(int socket)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return std::nullopt;
    return credentials.uid;
}

SocketWatchSession::SocketWatchSession()
    : SocketWatchSession(Options{})
{
}

SocketWatchSession::SocketWatchSession(Options options)
    : options_(std::move(options))
{
}

SocketWatchSession::~SocketWatchSession()
{
    stop();
}

bool SocketWatchSession::activate(std::weak_ptr<WatchSessionDelegate> delegate)
{
    // A second call while the thread exists changes nothing, not even the delegate.
    if (thread_)
        return true;
    // chmod sets 0700 also on a folder that already existed.
    FileOps::createDirectories(options_.incomingDirectory, 0700);
    ::chmod(options_.incomingDirectory.c_str(), 0700);
    emptyDirectory(options_.incomingDirectory);
    const int fd = listenAt(options_.socketPath);
    if (fd < 0) {
        Log::write("Watch session could not listen on %@: %@", {options_.socketPath, FileOps::errorText(errno)});
        return false;
    }
    delegate_ = std::move(delegate);
    // The thread uses this; the destructor's stop() joins it before the members go.
    thread_.reset(QThread::create([this, fd] { run(fd); }));
    thread_->setObjectName("watch session");
    thread_->start();
    return true;
}

void SocketWatchSession::run(int listeningSocket)
{
    // On this thread's stack, so the Server and its connections belong to the session thread.
    Server server(*this);
    if (!server.listen(listeningSocket)) {
        ::close(listeningSocket);
        return;
    }
    {
        // Publishing server_ and draining earlyTransfers_ under one lock means transferFile()
        // either queues here first or finds server_ set.
        std::lock_guard lock(serverMutex_);
        server_ = &server;
        // Transfers asked for while the thread was starting.
        for (const std::string &path : std::exchange(earlyTransfers_, {}))
            QMetaObject::invokeMethod(&server, [&server, path] { server.send(path); }, Qt::QueuedConnection);
    }
    QEventLoop loop;
    loop.exec();
    // Cleared before the Server is destroyed at scope end, so transferFile() stops queueing onto
    // it.
    std::lock_guard lock(serverMutex_);
    server_ = nullptr;
}

void SocketWatchSession::stop()
{
    if (!thread_)
        return;
    handover_->close();
    // quit() ends the loop run() spins; wait() joins, so the Server is gone before the socket file
    // is unlinked.
    thread_->quit();
    thread_->wait();
    thread_.reset();
    ::unlink(options_.socketPath.c_str());
}

void SocketWatchSession::transferFile(const std::string &path)
{
    std::lock_guard lock(serverMutex_);
    // With no thread (before activate() or after stop()) the path is dropped unreported; while the
    // thread has no Server yet it waits for run().
    if (!server_) {
        if (thread_)
            earlyTransfers_.push_back(path);
        return;
    }
    Server *server = server_;
    QMetaObject::invokeMethod(server, [server, path] { server->send(path); }, Qt::QueuedConnection);
}

bool SocketWatchSession::runOnMainThread(const std::function<void()> &fn)
{
    return handover_->run(fn);
}
