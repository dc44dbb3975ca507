#include "platform/services/XdgMailer.h"

#include "platform/core/Log.h"

#include <QFileInfo>
#include <QProcess>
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
    const QStringList arguments{"--utf8",
                                "--subject",
                                QString::fromStdString(draft.subject),
                                "--body",
                                QString::fromStdString(draft.body),
                                "--attach",
                                QFileInfo(QString::fromStdString(draft.attachmentPath)).absoluteFilePath()};
    if (mailer.isEmpty() || !QProcess::startDetached(mailer, arguments)) {
        Log::write("Cannot compose a mail with %@", {draft.attachmentPath});
        return false;
    }
    return true;
}
