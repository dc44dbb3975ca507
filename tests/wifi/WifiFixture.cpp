/*
 * Builds one shared set of test recordings in the app's documents root and gives the Wi-Fi tests
 * raw loopback HTTP helpers. recordings() makes the files once per process on first call;
 * documentsRoot() and loopbackOptions() call it first, so the files exist before the store or a
 * server lists them. rawExchange() writes bytes on a new loopback socket and collects the reply
 * until the server closes or time runs out. parsed() splits that text into status, lower-cased
 * headers and body, and rawRequest() chains the two.
 */
#include "tests/wifi/WifiFixture.h"

#include "platform/core/FileOps.h"
#include "platform/core/Paths.h"
#include "platform/core/Text.h"
#include "store/RecordManager.h"
#include "wifi/HTTPFileResponse.h"
#include "wifi/MyHTTPConnection.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace test {

namespace {

// Fills size bytes from a fixed-seed linear congruential sequence, keeping the top 8 bits of each
// 32-bit state, so every run writes the same non-repeating content and a corrupted byte anywhere
// in a download shows up.
std::string variedBytes(size_t size)
{
    std::string bytes(size, '\0');
    uint32_t state = 12345;
    for (char &byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = char(state >> 24);
    }
    return bytes;
}

Recordings makeRecordings()
{
    // Static so the folder outside the documents root, and the file that link.mp3 and Escape point
    // into, last for the whole process.
    static TempDir outside;
    Recordings made;
    // One read chunk plus 300 KB, so serving this file needs more than one chunk and the join
    // between chunks is exercised.
    made.memo = variedBytes(HTTPFileResponse::maxChunk + 300 * 1024);
    made.outsideFolder = outside.path();
    // The fixed prefix gives tests a plain string to search a reply for, whatever the random tail
    // is.
    made.secret = "TOP-SECRET-" + variedBytes(16);
    writeFile(outside.file("secret.mp3"), made.secret);

    const std::string docs = RecordManager::documentRoot();
    FileOps::createDirectories(Paths::join(docs, "Folder A/Deep"));
    writeFile(Paths::join(docs, "Memo 1.m4a"), made.memo);
    // A name with HTML-special characters, both quote kinds and a UTF-8 sequence, for pages that
    // must escape it.
    writeFile(Paths::join(docs, "<b>&\"q'\xC3\xBC.mp3"), "weird");
    writeFile(Paths::join(docs, "Folder A/inner.wav"), "inner");
    writeFile(Paths::join(docs, "Folder A/Deep/deep.aac"), "deep");
    // Both links sit inside the documents root but lead outside it: one to a single file, one to
    // the whole outside folder.
    symlink(outside.file("secret.mp3").c_str(), Paths::join(docs, "link.mp3").c_str());
    symlink(outside.path().c_str(), Paths::join(docs, "Escape").c_str());
    return made;
}

} // namespace

const Recordings &recordings()
{
    // A function-local static, so the files are made once, on the first call, and later calls
    // return the same values.
    static const Recordings made = makeRecordings();
    return made;
}

RecordItem::Ptr documentsRoot()
{
    recordings();
    // The first entry of the store's list is taken as the documents root; recordings() runs before
    // it so the list already holds the files.
    return RecordManager::shared().recordList().front();
}

long rowOf(const RecordItem::Ptr &parent, const std::string &name)
{
    // Linear scan of a copy of the children; the first match wins, and -1 comes back when none
    // matches.
    const RecordItem::List children = parent->children();
    for (size_t i = 0; i < children.size(); ++i) {
        if (children[i]->filename() == name)
            return long(i);
    }
    return -1;
}

HttpServer::Options loopbackOptions()
{
    recordings();
    HttpServer::Options options;
    options.address = "127.0.0.1";
    // Port 0 for both the port and its fallback lets the system choose a free one; the test reads
    // the real port back from the server.
    options.port = 0;
    options.fallbackPort = 0;
    options.headTimeout = std::chrono::seconds(2);
    options.writeTimeout = std::chrono::seconds(1);
    // Called once per connection, so each connection gets its own fresh MyHTTPConnection.
    options.connection = [] { return std::make_unique<MyHTTPConnection>("Voice Recorder", "Download"); };
    return options;
}

std::string Reply::header(const std::string &name) const
{
    // std::multimap::find gives one value when a header is repeated; count() tells how many there
    // are. A missing header gives an empty string.
    const auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
}

namespace {

std::optional<Reply> parsed(const std::string &text)
{
    const size_t end = text.find("\r\n\r\n");
    // Anything not starting with "HTTP/" or without the blank line that ends the head is no
    // answer, for example an empty read after a dropped connection.
    if (text.compare(0, 5, "HTTP/") != 0 || end == std::string::npos)
        return std::nullopt;
    Reply reply;
    // The status code sits at fixed offsets: in "HTTP/1.1 206 Partial Content" characters 9 to 11
    // are "206".
    reply.status = std::stoi(text.substr(9, 3));
    // Header lines start just after the status line and run up to the blank line at end.
    size_t line = text.find("\r\n") + 2;
    while (line < end) {
        const size_t next = text.find("\r\n", line);
        const std::string header = text.substr(line, next - line);
        const size_t colon = header.find(':');
        // "Content-Type:  text/html" becomes the key "content-type" with value "text/html": the
        // name is lower-cased and the spaces after the colon are skipped.
        reply.headers.emplace(lowercased(header.substr(0, colon)), header.substr(header.find_first_not_of(' ', colon + 1)));
        line = next + 2;
    }
    // The body is all text after the blank line, with no Content-Length applied.
    reply.body = text.substr(end + 4);
    return reply;
}

} // namespace

int connectLoopback(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // EXPECT rather than ASSERT, so a failed connect is reported but the descriptor is still
    // returned to the caller.
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    return fd;
}

std::string rawExchange(int port, const std::string &bytes, bool closeSending, int timeoutMs)
{
    const int fd = connectLoopback(port);
    // The server may drop the connection before taking everything; what it answered counts.
    for (size_t sent = 0; sent < bytes.size();) {
        // MSG_NOSIGNAL makes a send on a connection the server already closed fail with an error
        // instead of raising SIGPIPE and killing the test process.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += size_t(n);
    }
    if (closeSending)
        shutdown(fd, SHUT_WR);
    std::string received;
    char buffer[65536];
    pollfd readable {fd, POLLIN, 0};
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const auto left = [&] {
        // Time left until the deadline, rounded up so a sub-millisecond remainder does not become
        // a zero-wait poll, and clamped at 0 so an overdue deadline never reaches poll as a
        // negative value, which would wait forever.
        return int(std::max<int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(giveUp - std::chrono::steady_clock::now()).count()));
    };
    // Reads until poll times out or recv returns 0 (server closed) or an error.
    while (poll(&readable, 1, left()) == 1) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        received.append(buffer, size_t(n));
    }
    close(fd);
    return received;
}

std::optional<Reply> rawRequest(int port, const std::string &bytes, int timeoutMs)
{
    return parsed(rawExchange(port, bytes, false, timeoutMs));
}

std::string get(const std::string &target, const std::string &method, const std::string &extra)
{
    return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "Connection: close\r\n\r\n";
}

} // namespace test
