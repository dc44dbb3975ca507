// The voice recorder's process entry.
#include "common/JobRegistry.h"
#include "platform/core/DeviceProfile.h"
#include "platform/core/NotificationCenter.h"
#include "platform/services/FolderCloudProvider.h"
#include "platform/services/MoviePlayer.h"
#include "platform/services/WatchSession.h"
#include "platform/ui/Application.h"
#include "shell/AppDelegate.h"
#include "shell/SingleInstance.h"

#include <QApplication>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

// The value of "--name VALUE" or "--name=VALUE", if given.
const char *option(int argc, char **argv, const char *name)
{
    const size_t length = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], name, length) != 0)
            continue;
        if (argv[i][length] == '=')
            return argv[i] + length + 1;
        if (argv[i][length] == '\0' && i + 1 < argc)
            return argv[i + 1];
    }
    return nullptr;
}

bool selectDeviceFromArguments(int argc, char **argv)
{
    const char *device = option(argc, argv, "--device");
    if (!device || DeviceProfile::select(device))
        return true;
    std::fprintf(stderr, "voicerec: unknown device \"%s\"; choose one of:", device);
    for (const auto &name : DeviceProfile::names())
        std::fprintf(stderr, " %s", name.c_str());
    std::fputc('\n', stderr);
    return false;
}

// Options that take a value; every other argument that does not start with "--" is a file to open.
bool takesValue(const char *argument)
{
    for (const char *name : {"--device", "--quick-action"})
        if (std::strcmp(argument, name) == 0)
            return true;
    return false;
}

// What this start asks of the app, in order: to be shown or a quick action ("--quick-action
// one"), then each file named on the command line to be opened, by its absolute file URL.
std::vector<std::string> requestsFromArguments(int argc, char **argv)
{
    const char *action = option(argc, argv, "--quick-action");
    std::vector<std::string> requests{action ? std::string("quick-action ") + action : std::string("activate")};
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        if (options && std::strcmp(argv[i], "--") == 0) {
            options = false;
        } else if (options && std::strncmp(argv[i], "--", 2) == 0) {
            i += takesValue(argv[i]) ? 1 : 0;
        } else {
            std::error_code error;
            const auto path = std::filesystem::absolute(argv[i], error);
            if (!error)
                requests.push_back("open " + QUrl::fromLocalFile(QString::fromLocal8Bit(path.c_str())).toEncoded().toStdString());
        }
    }
    return requests;
}

} // namespace

int main(int argc, char **argv)
{
    if (!selectDeviceFromArguments(argc, argv))
        return 2;
    const std::vector<std::string> requests = requestsFromArguments(argc, argv);
    // An app already running for this app home takes the requests; this start ends here.
    if (SingleInstance::forward(requests))
        return 0;

    chooseOffscreenWithoutDisplay();
    MoviePlayer::chooseBackend();
    QApplication app(argc, argv);
    QApplication::setApplicationName("voicerec");
    QApplication::setApplicationDisplayName("Voice Recorder");
    NotificationCenter::installTerminationSignals();
    // The cloud container: the folder the user configured, or none.
    FolderCloudProvider::installConfigured();

    AppDelegate delegate;
    SingleInstance instance;
    instance.listen([&delegate](const std::string &message) { delegate.receive(message); });
    for (const auto &request : requests)
        delegate.receive(request);

    const int status = Application::shared().run(delegate);
    // The watch session's thread ends while the app still exists.
    WatchSession::setShared(nullptr);
    // Jobs still running are cancelled; every worker thread is joined before the app goes.
    JobRegistry::shared().cancelAndJoinAll();
    return status;
}
