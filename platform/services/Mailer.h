#pragma once

#include <memory>
#include <string>

// A new mail in the desktop's mail program, with one file attached, for the user to address
// and send. On Linux this is `xdg-email` started with an argument list (never through a shell),
// so no text of the mail or the file's name can run anything. Tests install a FakeMailer with
// setShared(). Main thread.
class Mailer {
public:
    struct Draft {
        std::string subject;
        std::string body; // plain text
        std::string attachmentPath;
        // The attachment's type, "audio/m4a"; the desktop's mail program may infer its own.
        std::string attachmentMimeType;
    };

    virtual ~Mailer() = default;

    // The instance in use: the xdg-email one unless another was installed.
    static Mailer &shared();
    static void setShared(std::unique_ptr<Mailer> mailer);

    // Whether a mail can be composed here at all.
    virtual bool canSendMail() const = 0;
    // Opens the new mail; false when the mail program could not be started. Does not wait for it.
    virtual bool compose(const Draft &draft) = 0;
};
