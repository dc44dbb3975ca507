// The single-instance socket under clients that connect and hang.
#include "shell/SingleInstance.h"
#include "tests/support/TestSupport.h"

#include <cstring>
#include <future>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A client that connects without waiting and sends nothing; -1 while the listener's queue is full.
int connectIdle()
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = SingleInstance::socketPath();
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// Whether the other end has closed the connection.
bool closedByListener(int fd)
{
    char byte;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

} // namespace

TEST(SingleInstance, AConnectionThatSendsNothingIsClosed)
{
    SingleInstance instance;
    instance.setConnectionTimeout(std::chrono::milliseconds(50));
    ASSERT_TRUE(instance.listen([](const std::string &) {}));
    const int idle = connectIdle();
    ASSERT_GE(idle, 0);
    ASSERT_TRUE(test::runLoopUntil([&] { return instance.openConnections() == 1; }));
    EXPECT_TRUE(test::runLoopUntil([&] { return closedByListener(idle); }));
    EXPECT_EQ(instance.openConnections(), 0u);
    ::close(idle);
}

TEST(SingleInstance, ThousandsOfHangingClientsNeitherPileUpNorKeepARequestWaiting)
{
    // Room for the clients' ends of the connections in this one process.
    constexpr size_t clients = 19000;
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    limit.rlim_cur = limit.rlim_max;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    ASSERT_GT(limit.rlim_cur, clients + 200) << "the hard limit of open files is too low for this test";

    SingleInstance instance;
    std::vector<std::string> received;
    ASSERT_TRUE(instance.listen([&](const std::string &message) { received.push_back(message); }));
    std::vector<int> hanging;
    while (hanging.size() < clients) {
        const int fd = connectIdle();
        if (fd >= 0)
            hanging.push_back(fd);
        else
            test::runLoopFor(std::chrono::milliseconds(1)); // the listener takes the queued ones
        ASSERT_LE(instance.openConnections(), SingleInstance::maximumConnections);
    }
    // A later start, from its own thread while this one listens.
    auto later = std::async(std::launch::async, [] { return SingleInstance::forward(std::vector<std::string>{"activate", "open file:///tmp/a%20b.wav"}); });
    ASSERT_TRUE(test::runLoopUntil([&] { return received.size() == 2; }));
    EXPECT_TRUE(later.get());
    EXPECT_EQ(received, (std::vector<std::string>{"activate", "open file:///tmp/a%20b.wav"}));
    EXPECT_LE(instance.openConnections(), SingleInstance::maximumConnections);
    for (const int fd : hanging)
        ::close(fd);
}
