#pragma once

#include <memory>
#include <string>

// A new message (a chat or text message, not a mail) with one file attached, for the user to
// address and send. The desktop has no such service: the real composer cannot send, and the
// menus leave their "send as message" entry out rather than offer one that does nothing. Tests
// install one that can with setShared(). Main thread.
class MessageComposer {
public:
    virtual ~MessageComposer() = default;

    // The instance in use: the desktop's, which cannot send, unless another was installed.
    static MessageComposer &shared();
    static void setShared(std::unique_ptr<MessageComposer> composer);

    // Whether a message with a file attached can be composed here at all.
    virtual bool canSendAttachments() const = 0;
    // Opens the new message with the file attached; false when it could not be opened.
    virtual bool compose(const std::string &attachmentPath) = 0;
};
