// The voice recorder's process entry.
#include "platform/core/DeviceProfile.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/WorkerThreads.h"
#include "platform/services/FolderCloudProvider.h"
#include "platform/ui/Application.h"
#include "shell/AppDelegate.h"
#include "shell/SingleInstance.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

// What this start asks of the app: a quick action ("--quick-action one") or just to be shown.
std::string requestFromArguments(int argc, char **argv)
{
    const char *action = option(argc, argv, "--quick-action");
    return action ? std::string("quick-action ") + action : std::string("activate");
}

} // namespace

int main(int argc, char **argv)
{
    if (!selectDeviceFromArguments(argc, argv))
        return 2;
    const std::string request = requestFromArguments(argc, argv);
    // An app already running for this app home takes the request; this start ends here.
    if (SingleInstance::forward(request))
        return 0;

    chooseOffscreenWithoutDisplay();
    QApplication app(argc, argv);
    QApplication::setApplicationName("voicerec");
    QApplication::setApplicationDisplayName("Voice Recorder");
    NotificationCenter::installTerminationSignals();
    // The cloud container: the folder the user configured, or none.
    FolderCloudProvider::installConfigured();

    AppDelegate delegate;
    SingleInstance instance;
    instance.listen([&delegate](const std::string &message) { delegate.receive(message); });
    delegate.receive(request);

    const int status = Application::shared().run(delegate);
    WorkerThreads::shared().joinAll();
    return status;
}
