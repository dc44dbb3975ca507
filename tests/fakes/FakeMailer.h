#pragma once

#include "platform/services/Mailer.h"

#include <vector>

// Keeps every mail it is asked to compose; `available` says whether mail can be sent.
class FakeMailer : public Mailer {
public:
    // Installs a fresh fake as the shared instance and answers it.
    static FakeMailer &install();

    bool canSendMail() const override { return available; }
    bool compose(const Draft &draft) override
    {
        drafts.push_back(draft);
        return true;
    }

    bool available = true;
    std::vector<Draft> drafts;
};
