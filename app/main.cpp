// The voice recorder's process entry.
#include "platform/core/DeviceProfile.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/WorkerThreads.h"

#include <QApplication>
#include <QWidget>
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

bool selectDeviceFromArguments(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        if (arg.starts_with("--device="))
            value = arg.substr(9);
        else if (arg == "--device" && i + 1 < argc)
            value = argv[++i];
        else
            continue;
        if (!DeviceProfile::select(value)) {
            std::fprintf(stderr, "voicerec: unknown device \"%s\"; choose one of:", value.c_str());
            for (const auto &name : DeviceProfile::names())
                std::fprintf(stderr, " %s", name.c_str());
            std::fputc('\n', stderr);
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    chooseOffscreenWithoutDisplay();
    if (!selectDeviceFromArguments(argc, argv))
        return 2;
    QApplication app(argc, argv);
    QApplication::setApplicationName("voicerec");
    QApplication::setApplicationDisplayName("Voice Recorder");
    NotificationCenter::installTerminationSignals();

    const DeviceProfile &profile = DeviceProfile::current();
    QWidget window;
    window.setWindowTitle("Voice Recorder");
    window.setFixedSize(profile.width(), profile.height());
    window.setStyleSheet("background: black;");
    window.show();

    const int status = app.exec();
    WorkerThreads::shared().joinAll();
    return status;
}
