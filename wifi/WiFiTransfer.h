#pragma once

#include "platform/services/HttpServer.h"

#include <memory>
#include <optional>
#include <string>

// What the Wi-Fi screen does, without its views: on start it keeps the screen awake, finds the
// machine's Wi-Fi address and starts the HTTP server there with the Wi-Fi pages, and says in
// one message where a browser finds them (or why it cannot); on stop it stops the server and
// lets the screen sleep again. It shows what start found until it is stopped and started again.
// Main thread only.
class WiFiTransfer {
public:
    enum class State {
        Closed,       // not started, or stopped
        Serving,      // the server runs; the message holds the address
        NoWiFi,       // no Wi-Fi address: "ConnectWiFiFailed"
        StartFailed,  // the server did not start: the error's text
    };

    WiFiTransfer() = default;
    ~WiFiTransfer();
    WiFiTransfer(const WiFiTransfer &) = delete;
    WiFiTransfer &operator=(const WiFiTransfer &) = delete;

    // (Re)starts: stops what runs, then serves on the Wi-Fi address.
    void start();
    void stop();

    State state() const { return state_; }
    // The text the screen shows.
    const std::string &message() const { return message_; }
    // The running server, or the one that failed to start; none once stopped.
    HttpServer *httpServer() const { return httpServer_.get(); }
    // The address a browser opens while serving ("http://192.168.1.20", with ":port" unless
    // the port is 80); empty otherwise.
    std::string url() const;

    // The Wi-Fi address, from ZelHost.
    static std::optional<std::string> deviceIPAddress();
    // The server's settings for an address: port 80, else the first free one from 8080; the
    // environment variable VOICEREC_HTTP_PORT (0: any free port) chooses one port instead.
    static HttpServer::Options serverOptions(const std::string &address);

private:
    std::unique_ptr<HttpServer> httpServer_;
    std::string message_;
    State state_ = State::Closed;
};
