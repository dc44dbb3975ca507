#pragma once

#include "platform/services/MessageComposer.h"

#include <string>
#include <vector>

// A message service that keeps the file of every message it is asked to compose.
class FakeMessageComposer : public MessageComposer {
public:
    // Installs a fresh fake as the shared instance and answers it.
    static FakeMessageComposer &install();

    bool canSendAttachments() const override { return true; }
    bool compose(const std::string &attachmentPath) override
    {
        attachments.push_back(attachmentPath);
        return true;
    }

    std::vector<std::string> attachments;
};
