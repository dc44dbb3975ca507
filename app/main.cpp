// The voice recorder's process entry.
#include "common/JobRegistry.h"
#include "platform/cloud/FolderCloudProvider.h"
#include "platform/core/AppInfo.h"
#include "platform/core/DeviceProfile.h"
#include "platform/core/FileOps.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/ProcessMemory.h"
#include "platform/media/MediaLog.h"
#include "platform/services/MoviePlayer.h"
#include "platform/services/WatchSession.h"
#include "platform/ui/Application.h"
#include "shell/AppDelegate.h"
#include "shell/CommandLine.h"
#include "shell/SingleInstance.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <optional>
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

bool selectDevice(const std::string &device)
{
    if (device.empty() || DeviceProfile::select(device))
        return true;
    std::fprintf(stderr, "voicerec: unknown device \"%s\"; choose one of:", device.c_str());
    for (const auto &name : DeviceProfile::names())
        std::fprintf(stderr, " %s", name.c_str());
    std::fputc('\n', stderr);
    return false;
}

// Help, version and refusals end the start here, with their exit status; none for a run.
std::optional<int> answerWithoutRunning(const CommandLine &line)
{
    switch (line.action) {
    case CommandLine::Action::Help:
        std::fputs(CommandLine::usage().c_str(), stdout);
        return 0;
    case CommandLine::Action::Version:
        std::printf("voicerec %s\n", AppInfo::version().c_str());
        return 0;
    case CommandLine::Action::Error:
        std::fprintf(stderr, "voicerec: %s\nTry \"voicerec --help\".\n", line.error.c_str());
        return 2;
    case CommandLine::Action::Run:
        break;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char **argv)
{
    // Everything the app makes is private to the user, the app home first.
    FileOps::keepNewFilesPrivate();
    // A long edit's growing tables leave no copies behind.
    ProcessMemory::mapLargeBlocks();
    const CommandLine line = CommandLine::parse(std::vector<std::string>(argv + 1, argv + argc));
    if (const auto status = answerWithoutRunning(line))
        return *status;
    if (!selectDevice(line.device))
        return 2;
    // One app per app home: its lock comes before anything else in the home is touched, and
    // this process holds it until it ends. An app already running there takes the requests
    // and this start ends here.
    SingleInstance instance;
    switch (instance.claim(line.requests)) {
    case SingleInstance::Claim::Owned:
        break;
    case SingleInstance::Claim::Forwarded:
        return 0;
    case SingleInstance::Claim::Unanswered:
        std::fputs("voicerec: the app running for this app home does not answer\n", stderr);
        return 1;
    }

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
