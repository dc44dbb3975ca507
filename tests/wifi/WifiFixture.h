#pragma once

#include "platform/services/HttpServer.h"
#include "store/RecordItem.h"
#include "tests/support/TestSupport.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace test {

// The recordings every test of this folder sees, made once per process in the app's Documents
// before the store first lists them:
//   Memo 1.m4a              300 KB more than one read chunk, of varied bytes
//   <b>&"q'ü.mp3            a name that must be escaped
//   Folder A/inner.wav, Folder A/Deep/deep.aac
//   link.mp3 -> a file outside the app home, Escape -> a folder outside it
struct Recordings {
    std::string memo;           // the bytes of "Memo 1.m4a"
    std::string outsideFolder;  // where the links lead; nothing here may ever be read
    std::string secret;         // the bytes of the file outside
};
const Recordings &recordings();

// The row of the child named name among parent's children; -1 when there is none.
long rowOf(const RecordItem::Ptr &parent, const std::string &name);
RecordItem::Ptr documentsRoot();

// Options of a server answering with the Wi-Fi pages on 127.0.0.1 and a free port; a client
// has 2 s for its request head.
HttpServer::Options loopbackOptions();

// One HTTP answer as a client sees it.
struct Reply {
    int status = 0;
    std::multimap<std::string, std::string> headers;  // names in lower case
    std::string body;
    size_t count(const std::string &name) const { return headers.count(name); }
    std::string header(const std::string &name) const;
};
// A new connection to port on 127.0.0.1.
int connectLoopback(int port);
// Sends bytes on a new loopback connection, closes the sending side when asked, and gives
// what the server sent until it closed the connection (or the client waited timeoutMs for it).
std::string rawExchange(int port, const std::string &bytes, bool closeSending = false, int timeoutMs = 20000);
// The first answer of rawExchange; none when the server dropped the connection without one.
std::optional<Reply> rawRequest(int port, const std::string &bytes, int timeoutMs = 20000);
// A request line and "Connection: close" for target.
std::string get(const std::string &target, const std::string &method = "GET", const std::string &extra = "");

} // namespace test
