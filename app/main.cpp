// The voice recorder app, run by the program "voicerec" (StartMain.cpp) when no app runs for
// the app home yet; run directly, it takes the lock or hands over its requests itself.
#include "app/Start.h"
#include "common/JobRegistry.h"
#include "platform/cloud/FolderCloudProvider.h"
#include "platform/core/FileOps.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/ProcessMemory.h"
#include "platform/media/MediaLog.h"
#include "platform/services/MoviePlayer.h"
#include "platform/services/WatchSession.h"
#include "platform/ui/Application.h"
#include "shell/AppDelegate.h"
#include "shell/SingleInstance.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Without a display the app still runs, on Qt's offscreen platform.
void chooseOffscreenWithoutDisplay()
{
    if (std::getenv("QT_QPA_PLATFORM") || std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"))
        return;
    std::fputs("voicerec: no display found, running on the offscreen platform\n", stderr);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

} // namespace

int main(int argc, char **argv)
{
    // Everything the app makes is private to the user, the app home first.
    FileOps::keepNewFilesPrivate();
    // A long edit's growing tables leave no copies behind.
    ProcessMemory::mapLargeBlocks();
    const CommandLine line = CommandLine::parse(std::vector<std::string>(argv + 1, argv + argc));
    int lockFile = -1;
    if (const auto status = startOrHandOver(line, &lockFile))
        return *status;
    SingleInstance instance(lockFile);

    chooseOffscreenWithoutDisplay();
    MoviePlayer::chooseBackend();
    MediaLog::quietUnlessAsked();
    QApplication app(argc, argv);
    QApplication::setApplicationName("voicerec");
    QApplication::setApplicationDisplayName("Voice Recorder");
    NotificationCenter::installTerminationSignals();
    // The cloud container: the folder the user configured, or none.
    FolderCloudProvider::installConfigured();

    AppDelegate delegate;
    instance.listen([&delegate](const std::string &message) { delegate.receive(message); });
    for (const auto &request : line.requests)
        delegate.receive(request);

    const int status = Application::shared().run(delegate);
    // The watch session's thread ends while the app still exists.
    WatchSession::setShared(nullptr);
    // Jobs still running are cancelled; every worker thread is joined before the app goes.
    JobRegistry::shared().cancelAndJoinAll();
    return status;
}
