// The parts of SingleInstance a start needs before it knows whether it is the app: the lock and
// the hand-over of requests. They use the C++ library and the app home's paths only, so the
// program that starts the app links no Qt module for them.
#include "shell/SingleInstance.h"

#include "platform/core/Paths.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// A running app that does not take a request within this time is treated as absent.
constexpr timeval forwardTimeout{5, 0};
// Between tries to reach an app that is still starting.
constexpr std::chrono::milliseconds retryPause{20};
// Name the open lock file and the listening socket a start hands to the app it runs.
constexpr const char *lockVariable = "VOICEREC_INSTANCE_LOCK";
constexpr const char *listenerVariable = "VOICEREC_INSTANCE_SOCKET";

// The open file a variable names, which it no longer names; -1 when it names none.
int takeInherited(const char *variable)
{
    const char *named = std::getenv(variable);
    if (!named)
        return -1;
    const int fd = std::atoi(named);
    ::unsetenv(variable);
    return fd > STDERR_FILENO ? fd : -1;
}

// Leaves the open file open across an exec and names it in the variable.
void handOverFile(int fd, const char *variable)
{
    ::fcntl(fd, F_SETFD, 0);
    ::setenv(variable, std::to_string(fd).c_str(), 1);
}

// The address of the socket where the app takes requests; none when its path is too long.
std::optional<sockaddr_un> socketAddress()
{
    const std::string path = SingleInstance::socketPath();
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path)
        return std::nullopt;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

bool sendAll(int fd, const std::string &bytes)
{
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

} // namespace

std::string SingleInstance::socketPath()
{
    return Paths::join(Paths::runtime(), "instance");
}

std::string SingleInstance::lockPath()
{
    return Paths::join(Paths::runtime(), "lock");
}

bool SingleInstance::forward(const std::vector<std::string> &messages)
{
    std::string lines;
    for (const auto &message : messages) {
        if (message.size() >= maximumMessage || message.find('\n') != std::string::npos)
            return false;
        lines += message + "\n";
    }
    const std::optional<sockaddr_un> address = socketAddress();
    if (!address)
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Bounds the wait in connect() and send() when the running app is stuck.
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &forwardTimeout, sizeof forwardTimeout);
    const bool sent = ::connect(fd, reinterpret_cast<const sockaddr *>(&*address), sizeof *address) == 0 && sendAll(fd, lines);
    ::close(fd);
    return sent;
}

int SingleInstance::takeLock()
{
    const int fd = ::open(lockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    // Released by the system when this process ends, however it ends.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int SingleInstance::inheritedLock()
{
    const int fd = takeInherited(lockVariable);
    // Only an open file that holds the lock on this app home's lock file counts.
    struct stat opened{}, lockFile{};
    if (fd < 0 || ::fstat(fd, &opened) != 0 || ::stat(lockPath().c_str(), &lockFile) != 0 ||
        opened.st_dev != lockFile.st_dev || opened.st_ino != lockFile.st_ino || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return -1;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
}

int SingleInstance::inheritedListener()
{
    const int fd = takeInherited(listenerVariable);
    int listening = 0;
    socklen_t length = sizeof listening;
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) != 0 || !listening)
        return -1;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
}

int SingleInstance::listenForRequests()
{
    const std::optional<sockaddr_un> address = socketAddress();
    if (!address)
        return -1;
    // This process holds the lock, so a socket file there is one a process that died left.
    ::unlink(address->sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&*address), sizeof *address) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

SingleInstance::Claim SingleInstance::claim(const std::vector<std::string> &requests, int *lockFile,
                                            std::chrono::milliseconds patience)
{
    if ((*lockFile = inheritedLock()) >= 0)
        return Claim::Owned;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if ((*lockFile = takeLock()) >= 0)
            return Claim::Owned;
        // The app that holds the lock may not listen yet: it is starting.
        if (forward(requests))
            return Claim::Forwarded;
        if (std::chrono::steady_clock::now() >= deadline)
            return Claim::Unanswered;
        std::this_thread::sleep_for(retryPause);
    }
}

void SingleInstance::handOver(int lockFile, int listener)
{
    handOverFile(lockFile, lockVariable);
    if (listener >= 0)
        handOverFile(listener, listenerVariable);
}
