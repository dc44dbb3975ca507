#pragma once

#include <QJsonObject>
#include <functional>
#include <memory>
#include <string>

// What the app does with what a watch companion sends. Every callback runs on the session's
// own thread, never on the main thread.
class WatchSessionDelegate {
public:
    using ReplyHandler = std::function<void(const QJsonObject &reply)>;

    virtual ~WatchSessionDelegate() = default;
    // One command message. Call reply once before returning; a message left unanswered (or
    // whose handling threw) is answered with an error for the companion.
    virtual void didReceiveMessage(const QJsonObject &, const ReplyHandler &) {}
    // A file the companion sent, complete, under the name it gave (one plain path component).
    // The file is deleted when this returns: move it to keep it. Answers why it was not kept
    // ("" when it was): the companion's reply says so.
    virtual std::string didReceiveFile(const std::string & /*path*/, const std::string & /*name*/) { return {}; }
    // The end of a transferFile(): error is empty when the companion kept the file.
    virtual void didFinishFileTransfer(const std::string & /*path*/, const std::string & /*error*/) {}
};

// The link to a watch companion. The instance in use is the Unix-socket session of the app
// home unless another was installed (tests install a FakeWatchSession).
class WatchSession {
public:
    virtual ~WatchSession() = default;

    static WatchSession &shared();
    static void setShared(std::unique_ptr<WatchSession> session);

    // Whether this system offers a session at all.
    virtual bool isSupported() const = 0;
    // Starts the session with its delegate, held weakly; false when it could not start. Main thread.
    virtual bool activate(std::weak_ptr<WatchSessionDelegate> delegate) = 0;
    // Whether a companion that takes files is connected ("paired" and reachable). Any thread.
    virtual bool isReachable() const = 0;
    // Sends a file to the companion; didFinishFileTransfer always follows (also without a
    // companion, or when the connection drops). Main thread.
    virtual void transferFile(const std::string &path) = 0;
    // From a delegate callback: runs fn on the main thread and waits for it. Answers false when
    // fn threw, or without running fn when the session stops first (the main thread never
    // waits for the session).
    virtual bool runOnMainThread(const std::function<void()> &fn) = 0;
};
