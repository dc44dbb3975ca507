// The Wi-Fi pages served by the real server on 127.0.0.1, read by real HTTP clients.
#include "platform/services/HttpServer.h"
#include "store/RecordManager.h"
#include "tests/fakes/FakeServicePublisher.h"
#include "tests/wifi/WifiFixture.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <set>

using namespace std::string_literals;

namespace {

std::string rootKey(const std::string &name)
{
    return std::to_string(test::rowOf(test::documentsRoot(), name)) + "%3A0";
}

class ServerTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server_.start()) << server_.error();
        client_ = std::make_unique<httplib::Client>("127.0.0.1", server_.port());
        client_->set_url_encode(false);
    }

    HttpServer server_ {test::loopbackOptions()};
    std::unique_ptr<httplib::Client> client_;
};

TEST_F(ServerTest, PagesListWhatTheStoreHoldsEscaped)
{
    const auto root = client_->Get("/");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->status, 200);
    EXPECT_EQ(root->headers.count("Content-Type"), 1u);
    EXPECT_EQ(root->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(root->body.find("&lt;b&gt;&amp;&quot;q&#39;\xC3\xBC"), std::string::npos);
    EXPECT_NE(root->body.find("Memo 1"), std::string::npos);

    const auto folder = client_->Get("/Folder%20A?" + rootKey("Folder A"));
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->status, 200);
    EXPECT_NE(folder->body.find(">inner</font>"), std::string::npos);
    EXPECT_EQ(folder->body.find("Memo 1"), std::string::npos);

    const auto image = client_->Get("/Down.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->get_header_value("Content-Type"), "image/png");
    EXPECT_EQ(image->body.substr(0, 4), "\x89PNG");
}

TEST_F(ServerTest, DownloadsSendTheFileAsAnAttachment)
{
    const std::string &memo = test::recordings().memo;
    const std::string link = "/Memo%201%2Em4a?" + rootKey("Memo 1.m4a");
    const auto download = client_->Get(link);
    ASSERT_TRUE(download);
    EXPECT_EQ(download->status, 200);
    EXPECT_TRUE(download->body == memo) << download->body.size() << " bytes";
    EXPECT_EQ(download->headers.count("Content-Type"), 1u);
    EXPECT_EQ(download->get_header_value("Content-Type"), "application/force-download;");
    EXPECT_EQ(download->get_header_value("Content-Disposition"), "attachment;");
    EXPECT_EQ(download->headers.count("Accept-Ranges"), 1u);
    EXPECT_EQ(download->get_header_value("Accept-Ranges"), "bytes");

    const auto head = client_->Head(link);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(memo.size()));
    EXPECT_EQ(head->get_header_value("Content-Type"), "application/force-download;");
    EXPECT_EQ(head->headers.count("Accept-Ranges"), 1u);
    EXPECT_EQ(head->get_header_value("Accept-Ranges"), "bytes");
    EXPECT_TRUE(head->body.empty());

    const auto range = client_->Get(link, {{"Range", "bytes=100-199"}});
    ASSERT_TRUE(range);
    EXPECT_EQ(range->status, 206);
    EXPECT_EQ(range->get_header_value("Content-Range"), "bytes 100-199/" + std::to_string(memo.size()));
    EXPECT_TRUE(range->body == memo.substr(100, 100));

    const auto missing = client_->Get("/x?99%3A0");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    const auto post = client_->Post("/", "x", "text/plain");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 405);
}

// Whether every thread of this process but the calling one is asleep or blocked (none runs),
// waiting up to 10 s for it: a thread that spins never gets there.
bool otherThreadsSettle()
{
    const std::string self = std::to_string(gettid());
    const auto running = [&self] {
        DIR *tasks = opendir("/proc/self/task");
        bool any = false;
        while (const dirent *entry = readdir(tasks)) {
            if (entry->d_name[0] == '.' || entry->d_name == self)
                continue;
            std::ifstream stat("/proc/self/task/"s + entry->d_name + "/stat");
            const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
            // The state follows the command name, which ends with the last ")".
            any = any || (text.size() > text.rfind(')') + 2 && text[text.rfind(')') + 2] == 'R');
        }
        closedir(tasks);
        return any;
    };
    for (int wait = 0; wait < 1000; ++wait) {
        if (!running())
            return true;
        usleep(10000);
    }
    return false;
}

TEST_F(ServerTest, EveryRangeIsAnsweredWholeAndClampedToTheFile)
{
    const std::string &memo = test::recordings().memo;
    const uint64_t size = memo.size();
    const auto n = [](uint64_t value) { return std::to_string(value); };
    const std::string link = "/Memo%201%2Em4a?" + rootKey("Memo 1.m4a");
    const struct {
        std::string range;
        int status;
        std::string contentRange;
        uint64_t first = 0;
        uint64_t length = 0;
    } cases[] = {
        {"bytes=100-199", 206, "bytes 100-199/" + n(size), 100, 100},
        // An end past the end of the file ends at its last byte.
        {"bytes=" + n(size - 1) + "-" + n(size + 1000), 206, "bytes " + n(size - 1) + "-" + n(size - 1) + "/" + n(size), size - 1, 1},
        {"bytes=0-" + n(size), 206, "bytes 0-" + n(size - 1) + "/" + n(size), 0, size},
        // A start at or past the end holds nothing.
        {"bytes=" + n(size) + "-", 416, "bytes */" + n(size)},
        {"bytes=" + n(size) + "-" + n(size + 1000), 416, "bytes */" + n(size)},
        {"bytes=" + n(size + 10) + "-" + n(size + 20), 416, "bytes */" + n(size)},
        // A suffix longer than the file is all of it; one of no bytes holds nothing.
        {"bytes=-" + n(size + 5000), 206, "bytes 0-" + n(size - 1) + "/" + n(size), 0, size},
        {"bytes=-10", 206, "bytes " + n(size - 10) + "-" + n(size - 1) + "/" + n(size), size - 10, 10},
        {"bytes=-0", 416, "bytes */" + n(size)},
        // Of several ranges, those holding nothing are left out; the rest go as one span.
        {"bytes=0-9, " + n(size + 5) + "-" + n(size + 9), 206, "bytes 0-9/" + n(size), 0, 10},
        {"bytes=" + n(size) + "-, -0", 416, "bytes */" + n(size)},
        {"bytes=200-209,10-19", 206, "bytes 10-209/" + n(size), 10, 200},
    };
    for (const auto &c : cases) {
        // Each answer is whole, and the connection closed after it, within the second the client waits.
        const auto reply = test::rawRequest(server_.port(), test::get(link, "GET", "Range: " + c.range + "\r\n"), 1000);
        ASSERT_TRUE(reply) << c.range;
        EXPECT_EQ(reply->status, c.status) << c.range;
        EXPECT_EQ(reply->header("content-range"), c.contentRange) << c.range;
        EXPECT_EQ(reply->header("content-length"), std::to_string(c.length)) << c.range;
        EXPECT_TRUE(reply->body == memo.substr(c.first, c.length)) << c.range << ": " << reply->body.size() << " bytes";
    }
    // Every answer was over when its client left: no thread of the server is still at work.
    EXPECT_TRUE(otherThreadsSettle());
    // And each of the server's threads still answers.
    for (int i = 0; i < 16; ++i) {
        const auto reply = test::rawRequest(server_.port(), test::get(link, "HEAD"), 1000);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
    }
}

// The row of a page that shows the display name, from its icon to its link; empty when none does.
std::string pageRow(const std::string &page, const std::string &displayName)
{
    const size_t name = page.find(">" + displayName + "</font>");
    if (name == std::string::npos)
        return {};
    const size_t start = page.rfind("<tr>", name);
    return page.substr(start, page.find("</tr>", name) - start);
}

TEST_F(ServerTest, APageShowsEveryChangeOfTheStoreAtOnce)
{
    const RecordItem::Ptr root = test::documentsRoot();
    const std::string docs = root->fullPath();
    const auto rootPage = [this] { return client_->Get("/")->body; };
    const auto folderPage = [this] { return client_->Get("/Folder%20A?" + rootKey("Folder A"))->body; };
    const auto probe = [&root](const std::string &name) { return root->children()[size_t(test::rowOf(root, name))]; };
    test::writeFile(docs + "/Cache probe.m4a", std::string(1000, 'x'));
    // Each page is asked for before the change too, so that a page built before it is at hand.
    std::string before = rootPage();
    RecordManager::shared().addItemWithPath("Cache probe.m4a", root, true);
    std::string row = pageRow(rootPage(), "Cache probe");
    ASSERT_NE(row, "") << "added";
    EXPECT_NE(row.find("New.png"), std::string::npos);

    probe("Cache probe.m4a")->setIsRead(true);
    EXPECT_NE(pageRow(rootPage(), "Cache probe").find("SmallPlay.png"), std::string::npos) << "marked read";

    before = pageRow(rootPage(), "Cache probe");
    probe("Cache probe.m4a")->setDuration(65);
    EXPECT_NE(pageRow(rootPage(), "Cache probe"), before) << "its length measured";

    // The file grew on disk, and the store read its status again.
    before = pageRow(rootPage(), "Cache probe");
    test::writeFile(docs + "/Cache probe.m4a", std::string(3'000'000, 'x'));
    probe("Cache probe.m4a")->date();
    EXPECT_NE(pageRow(rootPage(), "Cache probe"), before) << "grown";

    rootPage();
    ASSERT_TRUE(probe("Cache probe.m4a")->rename("Cache probe 2"));
    EXPECT_EQ(pageRow(rootPage(), "Cache probe"), "") << "renamed";
    EXPECT_NE(pageRow(rootPage(), "Cache probe 2"), "") << "renamed";

    folderPage();
    const RecordItem::Ptr folder = probe("Folder A");
    ASSERT_EQ(probe("Cache probe 2.m4a")->moveTo(folder).size(), 1u);
    EXPECT_EQ(pageRow(rootPage(), "Cache probe 2"), "") << "moved";
    EXPECT_NE(pageRow(folderPage(), "Cache probe 2"), "") << "moved";

    const RecordItem::Ptr moved = folder->children()[size_t(test::rowOf(folder, "Cache probe 2.m4a"))];
    ASSERT_TRUE(moved->remove());
    EXPECT_EQ(pageRow(folderPage(), "Cache probe 2"), "") << "deleted";
}

// Watches a folder for any file in it being opened or read.
class OpenWatch {
public:
    explicit OpenWatch(const std::string &folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_ACCESS);
    }
    ~OpenWatch() { close(fd_); }
    bool sawAccess() const
    {
        char buffer[4096];
        return read(fd_, buffer, sizeof buffer) > 0;
    }

private:
    int fd_;
};

TEST_F(ServerTest, HostileTargetsNeverReachOutsideTheRoots)
{
    const auto &outside = test::recordings();
    const OpenWatch watch(outside.outsideFolder);
    const std::string secretHead = outside.secret.substr(0, 10);
    const struct {
        std::string request;
        std::set<int> answers;  // 0: dropped without an answer
    } cases[] = {
        // A name or key that decodes to no plain name counts as none: the root page.
        {test::get("/../../../" + outside.outsideFolder + "/secret.mp3"), {200}},
        {test::get("/%2e%2e/%2E%2E/secret.mp3"), {200}},
        {test::get("/x?%2e%2e"), {200}},
        {test::get("/x?0%3A0%00"), {200}},
        {test::get("/x?..%2F..%2Fsecret"), {404}},
        {test::get("/x?" + rootKey("link.mp3")), {404}},
        {test::get("/x?" + rootKey("Escape")), {404}},
        {test::get("/x?" + rootKey("Escape") + "%2C0"), {404}},
        {test::get("/x?-1%3A0"), {404}},
        {test::get("/x?99999999999999999999%3A0"), {404}},
        {test::get("/x?0%3A0%2C4294967296"), {404}},
        {test::get("/x?0%3A1"), {404}},
        {"GET /x\0?0%3A0 HTTP/1.1\r\nConnection: close\r\n\r\n"s, {0, 400, 404}},
        {test::get("/" + std::string(100 * 1024, 'a') + "?0%3A0"), {0, 400, 414}},
        {"GARBAGE\r\n\r\n", {0, 400}},
    };
    for (const auto &c : cases) {
        const auto reply = test::rawRequest(server_.port(), c.request);
        const std::string shown = c.request.substr(0, 80);
        EXPECT_TRUE(c.answers.count(reply ? reply->status : 0)) << shown << " -> " << (reply ? reply->status : 0);
        if (reply) {
            EXPECT_EQ(reply->body.find(secretHead), std::string::npos) << shown;
        }
    }
    EXPECT_FALSE(watch.sawAccess());
    // The server still answers after all of that.
    const auto root = test::rawRequest(server_.port(), test::get("/"));
    ASSERT_TRUE(root);
    EXPECT_EQ(root->status, 200);
}

TEST_F(ServerTest, ASlowClientIsDroppedWhileOthersAreServed)
{
    // Clients that stop halfway through their request, more of them than the pool has threads.
    std::vector<int> slow;
    for (int i = 0; i < 12; ++i) {
        const int fd = test::connectLoopback(server_.port());
        const std::string partial = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        ASSERT_EQ(send(fd, partial.data(), partial.size(), MSG_NOSIGNAL), ssize_t(partial.size()));
        slow.push_back(fd);
    }
    const auto served = test::rawRequest(server_.port(), test::get("/"));
    ASSERT_TRUE(served);
    EXPECT_EQ(served->status, 200);
    // Each is answered with an error at most, then closed.
    for (int fd : slow) {
        std::string answer;
        char buffer[4096];
        pollfd readable {fd, POLLIN, 0};
        ssize_t got = 1;
        while (got > 0 && poll(&readable, 1, 30000) == 1)
            if ((got = recv(fd, buffer, sizeof buffer, 0)) > 0)
                answer.append(buffer, size_t(got));
        EXPECT_LE(got, 0) << "still open";
        EXPECT_TRUE(answer.empty() || answer.starts_with("HTTP/1.1 4")) << answer.substr(0, 40);
        close(fd);
    }
}

// How many answers the server sent back (HEAD answers only, so no body can look like one).
size_t answerCount(const std::string &received)
{
    size_t count = 0;
    for (size_t at = received.find("HTTP/1.1 "); at != std::string::npos; at = received.find("HTTP/1.1 ", at + 1))
        ++count;
    return count;
}

TEST_F(ServerTest, EachRequestOnAConnectionIsAnsweredOnceAndABodyIsNeverTakenForOne)
{
    const std::string head = "HEAD / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const struct {
        std::string sent;
        bool closeSending;
        std::vector<std::string> answers;  // the status lines, in order
    } cases[] = {
        // Sent together: answered in turn on the one connection.
        {head + head + test::get("/", "HEAD"), false, {"200", "200", "200"}},
        // The client closes its side right after its request.
        {test::get("/", "HEAD"), true, {"200"}},
        {head, true, {"200"}},
        // What follows a body-carrying request is its body, not a request; the connection ends.
        {"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(head.size()) + "\r\n\r\n" + head,
         false, {"405"}},
        {"GARBAGE\r\n\r\n" + head, false, {"400"}},
    };
    for (const auto &c : cases) {
        const std::string received = test::rawExchange(server_.port(), c.sent, c.closeSending);
        ASSERT_EQ(answerCount(received), c.answers.size()) << c.sent << "->\n" << received;
        size_t at = 0;
        for (const auto &status : c.answers) {
            at = received.find("HTTP/1.1 ", at);
            EXPECT_EQ(received.substr(at + 9, 3), status) << c.sent;
            ++at;
        }
    }
}

// Sends all of text; false when the server has closed the connection.
bool sendAll(int fd, const std::string &text)
{
    return send(fd, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size());
}

// A running server of the Wi-Fi pages that gives clients headTimeout for their request heads.
std::unique_ptr<HttpServer> startedServer(std::chrono::seconds headTimeout, size_t maxWaiting = 512)
{
    auto options = test::loopbackOptions();
    options.headTimeout = headTimeout;
    options.maxWaiting = maxWaiting;
    auto server = std::make_unique<HttpServer>(options);
    EXPECT_TRUE(server->start()) << server->error();
    return server;
}

TEST(HttpServer, DrippingAndSilentClientsHoldUpNoOtherRequest)
{
    using namespace std::chrono_literals;
    // Longer than the test: every slow client is still connected at its end.
    const auto server = startedServer(60s);
    std::vector<int> slow;
    std::vector<int> dripping;
    for (int i = 0; i < 50; ++i) {
        slow.push_back(test::connectLoopback(server->port()));
        dripping.push_back(test::connectLoopback(server->port()));
        slow.push_back(dripping.back());
        ASSERT_TRUE(sendAll(dripping.back(), "GET / HTTP/1.1\r\n"));
    }
    for (int i = 0; i < 20; ++i) {
        // Each dripping client sends one more header line before every request.
        for (int fd : dripping)
            ASSERT_TRUE(sendAll(fd, "X-Drip-" + std::to_string(i) + ": 1\r\n"));
        const auto begin = std::chrono::steady_clock::now();
        const auto reply = test::rawRequest(server->port(), test::get("/"));
        const auto took = std::chrono::steady_clock::now() - begin;
        ASSERT_TRUE(reply) << "request " << i;
        EXPECT_EQ(reply->status, 200);
        EXPECT_LT(took, 1s) << "request " << i;
    }
    // No slow client was answered or dropped meanwhile: they were all still waiting.
    for (int fd : slow) {
        pollfd readable {fd, POLLIN, 0};
        EXPECT_EQ(poll(&readable, 1, 0), 0);
        close(fd);
    }
}

// Whether the server has closed the connection, waiting up to timeout for it.
bool closedByServer(int fd, int timeoutMs)
{
    pollfd readable {fd, POLLIN, 0};
    char byte;
    return poll(&readable, 1, timeoutMs) == 1 && recv(fd, &byte, 1, 0) == 0;
}

TEST(HttpServer, MoreSilentClientsThanTheServerKeepsWaitingGiveWayToNewOnes)
{
    using namespace std::chrono_literals;
    const auto server = startedServer(60s, 20);
    std::vector<int> silent;
    for (int i = 0; i < 30; ++i)
        silent.push_back(test::connectLoopback(server->port()));
    const auto reply = test::rawRequest(server->port(), test::get("/"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    // The request came last: of the 31, the 11 that had waited longest were dropped for it.
    for (size_t i = 0; i < silent.size(); ++i) {
        const bool dropped = i < 11;
        EXPECT_EQ(closedByServer(silent[i], dropped ? 5000 : 0), dropped) << i;
        close(silent[i]);
    }
}

TEST(HttpServer, AClientDrippingItsHeadIsDroppedWhenTheHeadTimeRunsOut)
{
    using namespace std::chrono_literals;
    const auto server = startedServer(1s);
    const auto begin = std::chrono::steady_clock::now();
    const int fd = test::connectLoopback(server->port());
    ASSERT_TRUE(sendAll(fd, "GET / HTTP/1.1\r\n"));
    // One header line every 100 ms, each well within any per-read timeout, for 10 s at most.
    std::string answer;
    bool closed = false;
    for (int line = 0; !closed && std::chrono::steady_clock::now() - begin < 10s; ++line) {
        closed = !sendAll(fd, "X-Drip-" + std::to_string(line) + ": 1\r\n");
        pollfd readable {fd, POLLIN, 0};
        while (!closed && poll(&readable, 1, 100) == 1) {
            char buffer[4096];
            const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            closed = got <= 0;
            if (got > 0)
                answer.append(buffer, size_t(got));
        }
    }
    const auto took = std::chrono::steady_clock::now() - begin;
    close(fd);
    EXPECT_TRUE(closed);
    EXPECT_GE(took, 1s);
    EXPECT_TRUE(answer.empty() || answer.starts_with("HTTP/1.1 408")) << answer.substr(0, 40);
}

TEST(HttpServer, ListensOnAnIPv6AddressToo)
{
    auto options = test::loopbackOptions();
    options.address = "::1";
    HttpServer server(options);
    ASSERT_TRUE(server.start()) << server.error();
    httplib::Client client("http://[::1]:" + std::to_string(server.port()));
    const auto page = client.Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
}

size_t threadCount()
{
    size_t count = 0;
    DIR *tasks = opendir("/proc/self/task");
    while (const dirent *entry = readdir(tasks))
        count += entry->d_name[0] != '.';
    closedir(tasks);
    return count;
}

TEST(HttpServer, StopJoinsEveryThreadAndWithdrawsTheService)
{
    auto &publisher = FakeServicePublisher::install();
    const size_t before = threadCount();
    auto options = test::loopbackOptions();
    options.serviceType = "_http._tcp";
    HttpServer server(options);
    ASSERT_TRUE(server.start()) << server.error();
    EXPECT_EQ(publisher.published(), std::make_pair(std::string("_http._tcp"), server.port()));
    EXPECT_GT(threadCount(), before);

    // An idle kept-alive connection and a download the client stopped reading.
    httplib::Client idle("127.0.0.1", server.port());
    ASSERT_TRUE(idle.Get("/"));
    const int stalled = test::connectLoopback(server.port());
    const std::string request = test::get("/Memo%201%2Em4a?" + rootKey("Memo 1.m4a"));
    send(stalled, request.data(), request.size(), MSG_NOSIGNAL);

    server.stop();
    EXPECT_FALSE(server.isRunning());
    EXPECT_EQ(threadCount(), before);
    EXPECT_FALSE(publisher.published());
    close(stalled);
}

// A server whose binds are scripted: each port answers the errno given, and the one that
// succeeds binds a free loopback port for real.
class ScriptedBind : public HttpServer {
public:
    ScriptedBind(Options options, std::map<int, int> failures) : HttpServer(std::move(options)), failures_(std::move(failures)) {}
    std::vector<int> tried;

protected:
    int bindPort(const std::string &address, int port) override
    {
        tried.push_back(port);
        const auto failure = failures_.find(port);
        return failure != failures_.end() ? failure->second : HttpServer::bindPort(address, 0);
    }

private:
    std::map<int, int> failures_;
};

TEST(HttpServer, PortEightyFallsBackToTheNextFreePortFrom8080)
{
    FakeServicePublisher::install();
    auto options = test::loopbackOptions();
    options.port = 80;
    options.fallbackPort = 8080;
    const struct {
        std::map<int, int> failures;
        std::vector<int> tried;
        std::string error;  // empty: started
    } cases[] = {
        {{}, {80}, ""},
        {{{80, EACCES}}, {80, 8080}, ""},
        {{{80, EACCES}, {8080, EADDRINUSE}, {8081, EADDRINUSE}}, {80, 8080, 8081, 8082}, ""},
        {{{80, EADDRNOTAVAIL}}, {80}, "Cannot assign requested address"},
    };
    for (const auto &c : cases) {
        ScriptedBind server(options, c.failures);
        EXPECT_EQ(server.start(), c.error.empty());
        EXPECT_EQ(server.tried, c.tried);
        EXPECT_EQ(server.error(), c.error);
        if (server.isRunning()) {
            const auto reply = test::rawRequest(server.port(), test::get("/"));
            ASSERT_TRUE(reply);
            EXPECT_EQ(reply->status, 200);
        }
    }
    options.fallbackCount = 2;
    ScriptedBind full(options, {{80, EACCES}, {8080, EADDRINUSE}, {8081, EADDRINUSE}});
    EXPECT_FALSE(full.start());
    EXPECT_EQ(full.error(), "Address already in use");
}

} // namespace
