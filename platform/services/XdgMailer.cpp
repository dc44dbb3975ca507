/*
 * Hands a draft to the desktop mail program by starting xdg-email detached, with the subject, body
 * and attachment as separate arguments; canSendMail only checks that the executable is found.
 */
#include "platform/services/XdgMailer.h"

#include "platform/core/DetachedProcess.h"
#include "platform/core/Log.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString program()
{
    return QStandardPaths::findExecutable("xdg-email");
}
} // namespace

bool XdgMailer::canSendMail() const
{
    return !program().isEmpty();
}

bool XdgMailer::compose(const Draft &draft)
{
    const QString mailer = program();
    const std::string attachment = QFileInfo(QString::fromStdString(draft.attachmentPath)).absoluteFilePath().toStdString();
    const std::vector<std::string> arguments{"--utf8", "--subject", draft.subject, "--body", draft.body, "--attach", attachment};
    // An empty path means xdg-email was not found, so start is never tried; either failure is
    // logged and answers false.
    if (mailer.isEmpty() || !DetachedProcess::start(mailer.toStdString(), arguments)) {
        Log::write("Cannot compose a mail with %@", {draft.attachmentPath});
        return false;
    }
    return true;
}
