#pragma once

#include "platform/core/MainThreadHandover.h"
#include "platform/services/WatchSession.h"

#include <QThread>
#include <atomic>
#include <mutex>
#include <optional>
#include <vector>
#include <sys/types.h>

class QObject;

// The watch session on Linux: the app listens on a Unix-domain socket in its private runtime
// directory (<app home>/run, mode 0700) and a companion command plays the watch's part
// (WatchConnection describes the lines and files it carries). Only peers of the app's own user
// are accepted. On top of the connection's lines:
//   {"type":"hello","receives":true}            the companion takes files: it is reachable
//   {"type":"message","id":ID,"message":{...}}  a command, answered by exactly one
//   {"type":"reply","id":ID,"reply":{...}}      or {"type":"reply","id":ID,"error":TEXT}
// Anything else is answered with {"type":"error","error":TEXT}.
// Everything runs on one thread of the session's own, started by activate() and joined when
// the session goes.
class SocketWatchSession : public WatchSession {
public:
    // The uid of the process at the other end of a connected socket, or none.
    using PeerUid = std::function<std::optional<uid_t>(int socket)>;

    struct Options {
        std::string socketPath = defaultSocketPath();
        // Received files are written here (a folder of the session's own, emptied at start).
        std::string incomingDirectory = defaultIncomingDirectory();
        PeerUid peerUid = credentialsUid;
    };

    static std::string defaultSocketPath();
    static std::string defaultIncomingDirectory();
    // The peer's uid as the kernel states it (SO_PEERCRED).
    static std::optional<uid_t> credentialsUid(int socket);

    SocketWatchSession();
    explicit SocketWatchSession(Options options);
    ~SocketWatchSession() override;

    bool isSupported() const override { return true; }
    bool activate(std::weak_ptr<WatchSessionDelegate> delegate) override;
    bool isReachable() const override { return receivers_ > 0; }
    void transferFile(const std::string &path) override;
    bool runOnMainThread(const std::function<void()> &fn) override;

private:
    class Server;

    void run(int listeningSocket);
    void stop();

    Options options_;
    std::weak_ptr<WatchSessionDelegate> delegate_;
    std::unique_ptr<QThread> thread_;
    std::atomic<int> receivers_{0};

    // Commands wait for the main thread here; closed when the session stops.
    std::shared_ptr<MainThreadHandover> handover_ = std::make_shared<MainThreadHandover>();

    std::mutex serverMutex_;
    Server *server_ = nullptr; // lives on the session thread while its loop runs
    std::vector<std::string> earlyTransfers_;
};
