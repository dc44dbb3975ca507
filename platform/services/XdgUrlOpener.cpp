#include "platform/services/XdgUrlOpener.h"

#include "platform/core/FileOps.h"
#include "platform/core/Log.h"

#include <QProcess>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>

bool XdgUrlOpener::openURL(const std::string &url, QObject *context, std::function<void()> failed)
{
    const QString program = QStandardPaths::findExecutable("xdg-open");
    if (program.isEmpty()) {
        Log::write("Cannot open %@: xdg-open is not installed", {url});
        return false;
    }
    // On a desktop without its own opener xdg-open runs the application itself and ends with
    // it, so the process is not tied to the caller: it goes when it ends, and the application it
    // started is not ended with the app (own session, no terminal).
    auto *process = new QProcess;
    const mode_t mask = FileOps::userMask();
    process->setChildProcessModifier([mask] {
        ::setsid();
        ::umask(mask);
    });
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // It ends with the exit code of the way it tried, or it never started.
    const auto ended = [url, failed, reported = context != nullptr && bool(failed)](const std::string &how) {
        Log::write("Cannot open %@: xdg-open %@", {url, how});
        if (reported)
            failed();
    };
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
    QObject::connect(process, &QProcess::finished, context ? context : process, [ended](int code, QProcess::ExitStatus status) {
        if (status == QProcess::NormalExit && code != 0)
            ended("exited with " + std::to_string(code));
    });
    QObject::connect(process, &QProcess::errorOccurred, context ? context : process, [ended](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            ended("did not start");
    });
    process->start(program, {QString::fromStdString(url)});
    return true;
}
