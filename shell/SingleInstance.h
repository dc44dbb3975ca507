#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>

class QLocalServer;

// One app per app home. The first process listens on a Unix-domain socket in a private
// runtime directory (<app home>/run, mode 0700); a later start hands its request (one line:
// "activate", "quick-action TYPE") to it and exits. The listener accepts only peers of its
// own user and lines of at most 256 bytes.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr size_t maximumMessage = 256;

    static std::string socketPath();
    // Sends one message to the running app; false when none listens. Needs no Qt application.
    static bool forward(const std::string &message);

    SingleInstance();
    ~SingleInstance() override;
    // Starts listening (replacing a socket left by a process that died); each message reaches
    // onMessage on the main thread. False when the socket could not be made.
    bool listen(std::function<void(const std::string &)> onMessage);

private:
    void accept();

    std::unique_ptr<QLocalServer> server_;
    std::function<void(const std::string &)> onMessage_;
};
