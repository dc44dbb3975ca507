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

// One app per app home. A start first takes an exclusive lock on the app home (a file in its
// private runtime directory, <app home>/run, mode 0700), before anything else in the home is
// touched; the process that holds it is the app, for as long as it runs, and listens on a
// Unix-domain socket beside the lock. A start that finds the lock taken hands its requests to
// the app, one line each ("activate", "quick-action TYPE", "open FILE-URL"), and exits; until
// the app listens it tries again, and takes the lock itself when the app ended meanwhile.
// Taking the lock and handing requests over (SingleInstanceClaim.cpp) use nothing but the C++
// library, so the small program that starts the app (app/StartMain.cpp) does them without
// loading the app's libraries; it also listens at once and hands the lock and the listening
// socket to the app it runs, so later starts hand over at once while the app still starts.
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

    // How long a start waits for the app that holds the lock to take its requests.
    static constexpr std::chrono::seconds defaultPatience{10};

    static std::string socketPath();
    static std::string lockPath();
    // Sends the messages, in order, over one connection to the running app; false when none
    // listens or a message is too long. Needs no Qt application.
    static bool forward(const std::vector<std::string> &messages);
    static bool forward(const std::string &message) { return forward(std::vector<std::string>{message}); }

    enum class Claim {
        Owned,      // this process holds the lock: it is the app
        Forwarded,  // the app took the requests
        Unanswered, // the app holding the lock took nothing within the patience
    };
    // Takes the lock (its open file goes to *lockFile), or hands the requests to the app that
    // holds it. A lock handed over by the start that ran this program (handOverLock) is taken
    // at once.
    static Claim claim(const std::vector<std::string> &requests, int *lockFile,
                       std::chrono::milliseconds patience = defaultPatience);
    // With the lock held: listens on the socket where starts hand their requests over, so they
    // are taken (queued until the app reads them) from this moment on, however long the app
    // then takes to start. The listening socket; -1 when it could not be made.
    static int listenForRequests();
    // Leaves the lock's open file and the listening socket (when given) open across an exec and
    // names them to the program run next, whose claim() and listen() then take them.
    static void handOver(int lockFile, int listener);

    // Holds the lock claim() took, when given.
    explicit SingleInstance(int lockFile = -1);
    ~SingleInstance() override;

    // Starts listening, on the socket handed over by the start that ran this program or else on a
    // new one, taking the lock first when this instance does not hold it (false when another
    // process holds it); a socket file there is then one a process that died left. Each message
    // reaches onMessage on the main thread, in the order sent. False when the socket could not be
    // made.
    bool listen(std::function<void(const std::string &)> onMessage);
    // How long a client may take from its connection to its end.
    void setConnectionTimeout(std::chrono::milliseconds timeout) { connectionTimeout_ = timeout; }
    // Connections accepted and not yet closed.
    size_t openConnections();

private:
    // Opens and locks the lock file without waiting; -1 while another process holds it.
    static int takeLock();
    // The lock and the listening socket handed over by the start that ran this program; -1 when
    // none was.
    static int inheritedLock();
    static int inheritedListener();
    void accept();
    void adopt(QLocalSocket *socket);
    void readLines(QLocalSocket *socket);

    // The open lock file while this process holds the lock; -1 before.
    int lockFile_ = -1;
    std::unique_ptr<QLocalServer> server_;
    std::function<void(const std::string &)> onMessage_;
    std::chrono::milliseconds connectionTimeout_ = defaultConnectionTimeout;
    // Oldest first; entries of closed connections become null and are dropped as they are met.
    std::deque<QPointer<QLocalSocket>> connections_;
};
