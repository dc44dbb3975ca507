#pragma once

#include "platform/services/HttpConnection.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A small HTTP/1.1 server for GET and HEAD. Every request is answered on a worker thread by a
// new connection object from the connection factory; a response of known length is sent
// whole, or one single byte range of it (206; several ranges asked are sent as the one span
// that holds them all), or 416 when no range asked holds any of it; HEAD gets the headers
// alone. While it runs the service can be published on the local network.
//
// One thread accepts connections and reads request heads for all of them; a connection takes
// a worker only once its head is whole, and gives it back after the answer. So clients that
// send their request slowly, or stop halfway, or never send one, hold no worker: each is
// dropped when its head has not arrived within headTimeout.
//
// start() and stop() belong to one thread (the main thread in the app). stop() drops the
// transfers under way and returns once every thread of the server has been joined; destroying
// a running server stops it.
class HttpServer {
public:
    using ConnectionFactory = std::function<std::unique_ptr<HttpConnection>()>;

    struct Options {
        // The address to listen on (numeric IPv4 or IPv6).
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
        // How long a client has to send a whole request head, from its connection or from the
        // end of the answer before; a client still short of it then is dropped.
        std::chrono::seconds headTimeout {10};
        // The most connections waiting for their request heads; past that (or when the system
        // has no descriptor left for a new one) the one waiting longest is dropped, so a crowd
        // of silent clients cannot lock new ones out.
        size_t maxWaiting = 512;
        // How long a response waits for the client to take its next bytes.
        std::chrono::seconds writeTimeout {5};
        // How long a connection stays open, idle, for another request.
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
    // Binds a listening socket to address and port (0: any free port) and listens on it: 0 on
    // success, else the errno. Tests override it to inject failures.
    virtual int bindPort(const std::string &address, int port);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
