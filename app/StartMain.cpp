// The program a user runs, "voicerec". It answers the command line and hands its requests to
// the app already running for the app home; only when none runs does it run the app
// (voicerec-app, beside it) in its place, handing over the lock it took and the socket it
// listens on from then on, so later starts hand over at once while the app starts. It loads
// the C++ library and Qt Core only, so a hand-over costs a few milliseconds of processor time
// rather than the app's start: loading its two hundred libraries takes about 0.3 s of
// processor time, and many times that in wall time on a busy machine.
#include "app/Start.h"
#include "platform/core/FileOps.h"
#include "shell/SingleInstance.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string appBesideThisProgram()
{
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return ((error ? std::filesystem::path(".") : self.parent_path()) / "voicerec-app").string();
}

} // namespace

int main(int argc, char **argv)
{
    // Everything the app makes is private to the user, the app home first.
    FileOps::keepNewFilesPrivate();
    int lockFile = -1;
    if (const auto status = startOrHandOver(CommandLine::parse(std::vector<std::string>(argv + 1, argv + argc)), &lockFile))
        return *status;
    SingleInstance::handOver(lockFile, SingleInstance::listenForRequests());
    const std::string app = appBesideThisProgram();
    ::execv(app.c_str(), argv);
    std::fprintf(stderr, "voicerec: cannot run %s: %s\n", app.c_str(), std::strerror(errno));
    return 1;
}
