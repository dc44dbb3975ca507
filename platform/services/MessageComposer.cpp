/*
 * Hands out the shared MessageComposer: by default one that can neither attach nor compose, unless
 * setShared() installed another.
 */
#include "platform/services/MessageComposer.h"

#include "platform/services/SharedService.h"

namespace {

// No message service exists on the desktop.
class NoMessageComposer : public MessageComposer {
public:
    bool canSendAttachments() const override { return false; }
    // Ignores the path and reports failure, which matches canSendAttachments() being false.
    bool compose(const std::string &) override { return false; }
};

} // namespace

MessageComposer &MessageComposer::shared()
{
    return SharedService<MessageComposer>::get<NoMessageComposer>();
}

void MessageComposer::setShared(std::unique_ptr<MessageComposer> composer)
{
    SharedService<MessageComposer>::set(std::move(composer));
}
