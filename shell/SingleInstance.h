#pragma once

#include <QObject>
#include <QPointer>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;

// One app per app home. The first process listens on a Unix-domain socket in a private
// runtime directory (<app home>/run, mode 0700); a later start hands its requests to it, one
// line each ("activate", "quick-action TYPE", "open FILE-URL"), and exits.
//
// The listener accepts only peers of its own user and lines of at most maximumMessage bytes.
// Nothing a client does can hold it up: a connection is closed when its client has ended,
// when it has not finished within the connection timeout, and, when more than
// maximumConnections are open, the oldest goes first; so accepting stays quick however many
// clients connect and hang.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr size_t maximumMessage = 8192;
    static constexpr size_t maximumConnections = 32;
    static constexpr std::chrono::milliseconds defaultConnectionTimeout{2000};

    static std::string socketPath();
    // Sends the messages, in order, over one connection to the running app; false when none
    // listens or a message is too long. Needs no Qt application.
    static bool forward(const std::vector<std::string> &messages);
    static bool forward(const std::string &message) { return forward(std::vector<std::string>{message}); }

    SingleInstance();
    ~SingleInstance() override;
    // Starts listening (replacing a socket left by a process that died); each message reaches
    // onMessage on the main thread, in the order sent. False when the socket could not be made.
    bool listen(std::function<void(const std::string &)> onMessage);
    // How long a client may take from its connection to its end.
    void setConnectionTimeout(std::chrono::milliseconds timeout) { connectionTimeout_ = timeout; }
    // Connections accepted and not yet closed.
    size_t openConnections();

private:
    void accept();
    void adopt(QLocalSocket *socket);
    void readLines(QLocalSocket *socket);

    std::unique_ptr<QLocalServer> server_;
    std::function<void(const std::string &)> onMessage_;
    std::chrono::milliseconds connectionTimeout_ = defaultConnectionTimeout;
    // Oldest first; entries of closed connections become null and are dropped as they are met.
    std::deque<QPointer<QLocalSocket>> connections_;
};
