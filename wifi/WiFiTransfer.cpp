/*
 * Runs the server's lifecycle for the Wi-Fi screen. start stops whatever ran, takes the idle
 * inhibition, finds the address, then builds the server from serverOptions, whose connection
 * factory gives each connection its own copy of the title and note. It records the outcome in
 * state_ and message_. stop and the destructor release the server, and they drop the inhibition
 * only when start has run since the last stop.
 */
#include "wifi/WiFiTransfer.h"

#include "platform/core/LocalizedStrings.h"
#include "platform/core/Log.h"
#include "platform/services/IdleInhibitor.h"
#include "wifi/MyHTTPConnection.h"
#include "wifi/ZelHost.h"

#include <QGuiApplication>
#include <charconv>
#include <cstdlib>
#include <cstring>

WiFiTransfer::~WiFiTransfer()
{
    stop();
}

std::optional<std::string> WiFiTransfer::deviceIPAddress()
{
    return ZelHost::ipAddress();
}

namespace {

// The port chosen by VOICEREC_HTTP_PORT, if it holds one.
std::optional<int> configuredPort()
{
    // The value must begin with digits: "8080" gives 8080. An unset variable, text such as "+80",
    // or a number above 65535 gives none.
    const char *text = std::getenv("VOICEREC_HTTP_PORT");
    int port = -1;
    if (!text || std::from_chars(text, text + std::strlen(text), port).ec != std::errc() || port < 0 || port > 65535)
        return std::nullopt;
    return port;
}

} // namespace

HttpServer::Options WiFiTransfer::serverOptions(const std::string &address)
{
    HttpServer::Options options;
    options.address = address;
    options.serviceType = "_http._tcp";
    if (const auto port = configuredPort()) {
        options.port = *port;
        options.fallbackPort = 0;
    }
    // The pages' texts are read here, on the main thread, and copied into each connection.
    const std::string title = QGuiApplication::applicationDisplayName().toStdString();
    const std::string note = localized("DownloadVoiceMemos");
    options.connection = [title, note] { return std::make_unique<MyHTTPConnection>(title, note); };
    return options;
}

void WiFiTransfer::start()
{
    stop();
    // Taken before the address lookup, so NoWiFi and StartFailed also hold it. Those states are
    // not Closed, so the next stop releases it.
    IdleInhibitor::shared().setInhibited(true);
    const auto address = deviceIPAddress();
    if (!address) {
        state_ = State::NoWiFi;
        message_ = localized("ConnectWiFiFailed");
        return;
    }
    httpServer_ = std::make_unique<HttpServer>(serverOptions(*address));
    if (!httpServer_->start()) {
        Log::write("Error starting HTTP Server: %@", {httpServer_->error()});
        state_ = State::StartFailed;
        message_ = LocalizedStrings::format("ErrorStartingHTTPServer", {httpServer_->error()});
        return;
    }
    state_ = State::Serving;
    message_ = localized("DownloadVoiceMemos") + "\n\n" + url();
}

void WiFiTransfer::stop()
{
    if (httpServer_)
        httpServer_->stop();
    httpServer_.reset();
    // A stop with nothing started, such as the first call inside start or the destructor of an
    // unused object, leaves the inhibition alone; start then stop gives one true and one false.
    if (state_ != State::Closed)
        IdleInhibitor::shared().setInhibited(false);
    state_ = State::Closed;
    message_.clear();
}

std::string WiFiTransfer::url() const
{
    if (state_ != State::Serving)
        return {};
    const int port = httpServer_->port();
    return "http://" + httpServer_->address() + (port == 80 ? "" : ":" + std::to_string(port));
}
