#pragma once

#include "platform/services/HttpConnection.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A small HTTP/1.1 server for GET and HEAD (cpp-httplib underneath). Every request is answered
// on a thread of the server's pool by a new connection object from the connection factory;
// a response of known length is sent whole, or one single byte range of it (206), and HEAD
// gets the headers alone. While it runs the service can be published on the local network.
//
// start() and stop() belong to one thread (the main thread in the app). stop() drops the
// transfers under way and returns once every thread of the server has been joined; destroying
// a running server stops it.
class HttpServer {
public:
    using ConnectionFactory = std::function<std::unique_ptr<HttpConnection>()>;

    struct Options {
        // The address to listen on (a dotted IPv4 address).
        std::string address;
        // The port to listen on; 0 takes any free port.
        int port = 80;
        // When port cannot be bound (no privilege, or taken): the first free one of
        // fallbackCount ports from fallbackPort. 0 tries no other port.
        int fallbackPort = 8080;
        int fallbackCount = 100;
        // Published on the local network while the server runs ("_http._tcp"); empty: not.
        std::string serviceType;
        ConnectionFactory connection;
        // How long a request may keep the server waiting for its next bytes, and a response
        // for the client to take its next bytes.
        std::chrono::seconds ioTimeout {5};
        // How long an idle connection stays open for another request; stop() waits for it.
        std::chrono::seconds keepAliveTimeout {1};
    };

    explicit HttpServer(Options options);
    virtual ~HttpServer();
    HttpServer(const HttpServer &) = delete;
    HttpServer &operator=(const HttpServer &) = delete;

    // Binds the address and a port and starts answering; false with error() when no port
    // could be bound. Connections are accepted as soon as it returns.
    bool start();
    void stop();
    bool isRunning() const;
    const std::string &address() const;
    // The port listened on while running.
    int port() const;
    // Why start() failed, as the system describes it ("Permission denied").
    const std::string &error() const;

    // The ports start() tries, in order.
    static std::vector<int> candidatePorts(const Options &options);

protected:
    // Binds the listening socket to address and port (0: any free port): 0 on success, else
    // the errno. Tests override it to inject failures.
    virtual int bindPort(const std::string &address, int port);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
