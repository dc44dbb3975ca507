#include "platform/services/HttpServer.h"

#include "platform/services/ServicePublisher.h"

#include <httplib.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <strings.h>
#include <thread>

struct HttpServer::Impl {
    Options options;
    httplib::Server server;
    std::thread listener;
    std::atomic<bool> stopping {false};
    int port = 0;
    bool running = false;
    std::string error;

    void answer(const httplib::Request &request, httplib::Response &reply);
};

namespace {

std::string contentTypeOf(const HttpResponse &response, httplib::Response &reply)
{
    std::string type = "application/octet-stream";
    for (const auto &[name, value] : response.httpHeaders()) {
        if (strcasecmp(name.c_str(), "Content-Type") == 0)
            type = value;
        else
            reply.set_header(name.c_str(), value);
    }
    return type;
}

} // namespace

void HttpServer::Impl::answer(const httplib::Request &request, httplib::Response &reply)
{
    std::shared_ptr<HttpConnection> connection = options.connection();
    std::shared_ptr<HttpResponse> response = connection->httpResponseForMethod(request.method, request.target);
    if (!response) {
        reply.status = 404;
        return;
    }
    // The response's content type is the only Content-Type header sent.
    const std::string type = contentTypeOf(*response, reply);
    if (const auto *data = dynamic_cast<const HttpDataResponse *>(response.get())) {
        reply.set_content(data->data(), type);
        return;
    }
    // The server asks for everything from offset on; the response hands out what it reads in
    // one go and the server asks again for the rest.
    reply.set_content_provider(
        response->contentLength(), type,
        [this, connection, response](size_t offset, size_t length, httplib::DataSink &sink) {
            if (stopping)
                return false;
            if (response->offset() != offset)
                response->setOffset(offset);
            const auto bytes = response->readDataOfLength(length);
            return bytes && sink.write(bytes->data(), bytes->size());
        });
}

HttpServer::HttpServer(Options options) : impl_(std::make_unique<Impl>())
{
    impl_->options = std::move(options);
    auto &server = impl_->server;
    const auto io = impl_->options.ioTimeout;
    server.set_read_timeout(io);
    server.set_write_timeout(io);
    server.set_keep_alive_timeout(impl_->options.keepAliveTimeout.count());
    // Requests only read: GET and HEAD are answered, every other method is not allowed.
    server.set_pre_routing_handler([this](const httplib::Request &request, httplib::Response &reply) {
        if (request.method == "GET" || request.method == "HEAD")
            impl_->answer(request, reply);
        else
            reply.status = 405;
        return httplib::Server::HandlerResponse::Handled;
    });
}

HttpServer::~HttpServer()
{
    stop();
}

std::vector<int> HttpServer::candidatePorts(const Options &options)
{
    std::vector<int> ports {options.port};
    if (options.port != 0 && options.fallbackPort != 0) {
        for (int i = 0; i < options.fallbackCount; ++i)
            ports.push_back(options.fallbackPort + i);
    }
    return ports;
}

int HttpServer::bindPort(const std::string &address, int port)
{
    errno = 0;
    const int bound = port == 0 ? impl_->server.bind_to_any_port(address)
                                : (impl_->server.bind_to_port(address, port) ? port : -1);
    if (bound < 0)
        return errno ? errno : EADDRNOTAVAIL;
    impl_->port = bound;
    return 0;
}

bool HttpServer::start()
{
    if (impl_->running)
        return true;
    const auto &options = impl_->options;
    int error = 0;
    for (int port : candidatePorts(options)) {
        error = bindPort(options.address, port);
        // A port without privilege or in use leads to the next one; any other failure (the
        // address is not this machine's) ends the search.
        if (error != EACCES && error != EADDRINUSE)
            break;
    }
    if (error) {
        impl_->error = std::strerror(error);
        return false;
    }
    impl_->error.clear();
    impl_->stopping = false;
    impl_->running = true;
    impl_->listener = std::thread([this] { impl_->server.listen_after_bind(); });
    // The server ignores stop() until its loop has begun, which is the listener's first step.
    while (!impl_->server.is_running())
        std::this_thread::yield();
    if (!options.serviceType.empty())
        ServicePublisher::shared().publish(options.serviceType, impl_->port);
    return true;
}

void HttpServer::stop()
{
    if (!impl_->running)
        return;
    if (!impl_->options.serviceType.empty())
        ServicePublisher::shared().unpublish();
    impl_->stopping = true;
    impl_->server.stop();
    // The listener returns once it has shut its pool down and joined the pool's threads.
    impl_->listener.join();
    impl_->running = false;
}

bool HttpServer::isRunning() const
{
    return impl_->running;
}

const std::string &HttpServer::address() const
{
    return impl_->options.address;
}

int HttpServer::port() const
{
    return impl_->port;
}

const std::string &HttpServer::error() const
{
    return impl_->error;
}
