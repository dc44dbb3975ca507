#include "platform/services/XdgUrlOpener.h"

#include "platform/core/DetachedProcess.h"
#include "platform/core/Log.h"

#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

bool XdgUrlOpener::openURL(const std::string &url)
{
    const QString program = QStandardPaths::findExecutable("xdg-open");
    if (program.isEmpty()) {
        Log::write("Cannot open %@: xdg-open is not installed", {url});
        return false;
    }
    if (!DetachedProcess::start(program.toStdString(), {url})) {
        Log::write("Cannot open %@: xdg-open did not start", {url});
        return false;
    }
    return true;
}

void XdgUrlOpener::askForApplication(const std::string &path, QObject *context, std::function<void(bool)> answer)
{
    const QString program = QStandardPaths::findExecutable("xdg-mime");
    if (program.isEmpty()) {
        answer(true);
        return;
    }
    const QString type = QMimeDatabase().mimeTypeForFile(QString::fromStdString(path)).name();
    auto *query = new QProcess(context);
    QObject::connect(query, &QProcess::finished, context, [query, answer](int code, QProcess::ExitStatus status) {
        query->deleteLater();
        answer(status != QProcess::NormalExit || code != 0 || !query->readAllStandardOutput().trimmed().isEmpty());
    });
    QObject::connect(query, &QProcess::errorOccurred, context, [query, answer](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        query->deleteLater();
        answer(true);
    });
    query->start(program, {"query", "default", type});
}
