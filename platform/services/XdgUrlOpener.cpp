#include "platform/services/XdgUrlOpener.h"

#include "platform/core/DetachedProcess.h"
#include "platform/core/Log.h"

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
