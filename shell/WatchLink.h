#pragma once

#include "platform/services/WatchSession.h"

#include <QJsonObject>
#include <functional>
#include <string>

class RemoteCommands;

// The app's side of the watch companion. Commands are carried out through the pages' remote
// commands on the main thread and answered with the state the watch shows; recordings from the
// watch are stored in the Documents root as new unread recordings (a name taken there gets
// "~N"), and files that are not recordings (by extension) are refused; the end of a transfer
// to the watch ends the list's sending state.
//
// While the lock screen is up the watch may do what shows nothing of what is stored: record,
// pause and stop a recording, load the list, set the volume and read the state, which then
// names no recording. Whatever would show or play a recording (the list's play, its skips and
// walks, and the page changes "back" and "toplay") is refused: nothing happens and the reply
// says "success" false.
class WatchLink : public WatchSessionDelegate {
public:
    // The remote commands of the moment (the window's root controller), or none. Main thread.
    using CurrentCommands = std::function<RemoteCommands *()>;

    explicit WatchLink(CurrentCommands commands);

    void didReceiveMessage(const QJsonObject &message, const ReplyHandler &reply) override;
    std::string didReceiveFile(const std::string &path, const std::string &name) override;
    void didFinishFileTransfer(const std::string &path, const std::string &error) override;

    // The reply to one command, carrying it out. Main thread.
    static QJsonObject perform(RemoteCommands *commands, const QJsonObject &message);

private:
    CurrentCommands commands_;
};
