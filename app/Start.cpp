#include "app/Start.h"

#include "platform/core/AppInfo.h"
#include "platform/core/DeviceProfile.h"
#include "shell/SingleInstance.h"

#include <cstdio>

namespace {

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

std::optional<int> startOrHandOver(const CommandLine &line, int *lockFile)
{
    if (const auto status = answerWithoutRunning(line))
        return status;
    if (!selectDevice(line.device))
        return 2;
    // One app per app home: its lock comes before anything else in the home is touched, and
    // the app holds it until it ends. An app already running there takes the requests and this
    // start ends here.
    switch (SingleInstance::claim(line.requests, lockFile)) {
    case SingleInstance::Claim::Owned:
        return std::nullopt;
    case SingleInstance::Claim::Forwarded:
        return 0;
    case SingleInstance::Claim::Unanswered:
        std::fputs("voicerec: the app running for this app home does not answer\n", stderr);
        return 1;
    }
    return 1;
}
