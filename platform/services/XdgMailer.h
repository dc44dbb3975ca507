#pragma once

#include "platform/services/Mailer.h"

// The desktop's mail program through xdg-email: "can send" means xdg-email is installed. The
// attachment goes by its absolute path; xdg-email cannot pass a type, the mail program infers it.
class XdgMailer : public Mailer {
public:
    bool canSendMail() const override;
    bool compose(const Draft &draft) override;
};
