#include "platform/services/HttpServer.h"

#include "platform/services/ServicePublisher.h"

#include <httplib.h>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <thread>

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// The most a request head may hold; a longer one is answered as far as it came (httplib
// refuses it).
constexpr size_t kMaxHead = 64 * 1024;
// How long accepting rests after the system refused a connection with nothing to give way,
// so the ready listening socket is not polled in a busy loop.
constexpr milliseconds kAcceptRest {100};

// Waits until fd is ready for events (POLLIN or POLLOUT); false on timeout or error.
bool waitFor(int fd, short events, milliseconds timeout)
{
    pollfd ready {fd, events, 0};
    int count;
    do
        count = poll(&ready, 1, int(timeout.count()));
    while (count < 0 && errno == EINTR);
    return count == 1 && (ready.revents & events) && !(ready.revents & (POLLERR | POLLNVAL));
}

// The numeric address and port of a socket's peer or of its own end.
void endpointOf(int fd, decltype(getpeername) *which, std::string &ip, int &port)
{
    sockaddr_storage address {};
    socklen_t length = sizeof address;
    char host[NI_MAXHOST] = {};
    char service[NI_MAXSERV] = {};
    if (which(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0 ||
        getnameinfo(reinterpret_cast<sockaddr *>(&address), length, host, sizeof host, service, sizeof service,
                    NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return;
    ip = host;
    port = std::atoi(service);
}

// A client connection and what it sent that is not answered yet.
struct ClientConnection {
    int fd = -1;
    std::string unanswered;
    // When the server began to wait for the next request head.
    Clock::time_point since;
    // The connection has been answered before: it may stay idle for the keep-alive time only.
    bool keptAlive = false;

    bool headIsWhole() const { return unanswered.find("\r\n\r\n") != std::string::npos || unanswered.size() >= kMaxHead; }
    Clock::time_point deadline(const HttpServer::Options &options) const
    {
        return since + (keptAlive && unanswered.empty() ? options.keepAliveTimeout : options.headTimeout);
    }
    // Reads what arrived; false when the client closed its side of the connection or it failed.
    bool receive()
    {
        char buffer[16384];
        while (unanswered.size() < kMaxHead) {
            const ssize_t count = recv(fd, buffer, sizeof buffer, 0);
            if (count > 0)
                unanswered.append(buffer, size_t(count));
            else if (count == 0 || (errno != EINTR && errno != EAGAIN))
                return false;
            else if (errno == EAGAIN)
                break;
        }
        return true;
    }
};

// The stream httplib answers one request on: the request is read from the head already
// received (a body is never read), the answer is written to the socket.
class RequestStream final : public httplib::Stream {
public:
    RequestStream(const ClientConnection &connection, milliseconds writeTimeout)
        : fd_(connection.fd), received_(connection.unanswered), writeTimeout_(writeTimeout)
    {
    }

    size_t consumed() const { return consumed_; }

    bool is_readable() const override { return consumed_ < received_.size(); }
    bool is_writable() const override { return waitFor(fd_, POLLOUT, writeTimeout_); }
    ssize_t read(char *bytes, size_t size) override
    {
        const size_t count = std::min(size, received_.size() - consumed_);
        std::memcpy(bytes, received_.data() + consumed_, count);
        consumed_ += count;
        return ssize_t(count);
    }
    ssize_t write(const char *bytes, size_t size) override
    {
        for (;;) {
            const ssize_t sent = send(fd_, bytes, size, MSG_NOSIGNAL);
            if (sent >= 0 || (errno != EAGAIN && errno != EINTR))
                return sent;
            if (errno == EAGAIN && !waitFor(fd_, POLLOUT, writeTimeout_))
                return -1;
        }
    }
    void get_remote_ip_and_port(std::string &ip, int &port) const override { endpointOf(fd_, getpeername, ip, port); }
    void get_local_ip_and_port(std::string &ip, int &port) const override { endpointOf(fd_, getsockname, ip, port); }
    socket_t socket() const override { return fd_; }

private:
    int fd_;
    const std::string &received_;
    milliseconds writeTimeout_;
    size_t consumed_ = 0;
};

// httplib's request parsing, ranges and answer writing, on connections the server accepted and
// whose heads it read itself.
class RequestAnswerer : public httplib::Server {
public:
    // Answers the request at the start of stream; false when the answer could not be written.
    // closeRequested tells whether the client asked to close the connection after it.
    bool answer(httplib::Stream &stream, bool &closeRequested, const std::function<void(httplib::Request &)> &parsed)
    {
        return process_request(stream, false, closeRequested, parsed);
    }
    // httplib stops writing a streamed body as soon as it has no listening socket; this
    // answerer has none of its own, so it is marked as serving while the server runs.
    void setServing(bool serving) { svr_sock_ = serving ? 0 : INVALID_SOCKET; }
};

bool hasBody(const httplib::Request &request)
{
    const std::string length = request.get_header_value("Content-Length");
    return (!length.empty() && length != "0") || request.has_header("Transfer-Encoding");
}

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

// The part of a body a Range header asks for, as answered: the whole body (no header, or one
// that is not a set of byte ranges), one span of it (206), or nothing it holds (416).
struct RangeAnswer {
    enum Kind { Whole, Part, Unsatisfiable } kind = Whole;
    uint64_t first = 0;
    uint64_t length = 0;
};

// A number of a byte range, digits only; none for anything else or one too large to be an offset.
std::optional<uint64_t> rangeNumber(std::string_view text)
{
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string_view trimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t");
    return first == std::string_view::npos ? std::string_view() : text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The ranges of header ("bytes=0-99", "bytes=500-", "bytes=-100", comma-separated) met by a
// body of size bytes (httplib has answered a header it cannot read with 416 already). An end past the body ends at its last byte and a suffix longer than the
// body is all of it; a range starting at or past the end, or a suffix of none, holds nothing.
// When no range holds anything the answer is 416; several that do are sent as the one span from
// the first byte asked to the last.
RangeAnswer rangeAnswer(const std::string &header, uint64_t size)
{
    constexpr std::string_view unit = "bytes=";
    if (header.size() < unit.size() || strncasecmp(header.c_str(), unit.data(), unit.size()) != 0)
        return {};
    uint64_t first = UINT64_MAX;
    uint64_t end = 0;
    std::string_view rest = std::string_view(header).substr(unit.size());
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string_view range = trimmed(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        const size_t dash = range.find('-');
        if (range.empty())
            continue;
        if (dash == std::string_view::npos)
            return {};
        const auto start = rangeNumber(range.substr(0, dash));
        const auto last = rangeNumber(range.substr(dash + 1));
        if ((!start && !last) || (start && last && *last < *start) || (!start && dash != 0) ||
            (!last && dash + 1 != range.size()))
            return {};
        // The span [from, to) this range holds of the body.
        const uint64_t from = start ? *start : size - std::min(*last, size);
        const uint64_t to = start && last ? std::min(*last, size - 1) + 1 : size;
        if (from < to && from < size) {
            first = std::min(first, from);
            end = std::max(end, to);
        }
    }
    if (first == UINT64_MAX)
        return {RangeAnswer::Unsatisfiable};
    return {RangeAnswer::Part, first, end - first};
}

} // namespace

struct HttpServer::Impl {
    Options options;
    RequestAnswerer answerer;
    int listenFd = -1;
    int port = 0;
    bool running = false;
    std::string error;

    std::thread reception;
    std::vector<std::thread> workers;
    // Wakes the reception thread: connections handed back, or stop.
    int wakeFd = -1;
    std::mutex mutex;
    std::condition_variable readyChanged;
    std::atomic<bool> stopping {false};
    // Connections with a whole request head, for the workers.
    std::deque<ClientConnection> ready;
    // Answered connections kept alive, back to the reception thread.
    std::vector<ClientConnection> returned;
    // The sockets the workers are answering on.
    std::set<int> answering;

    void answer(const httplib::Request &request, httplib::Response &reply);
    void receive();
    void acceptClients(std::vector<ClientConnection> &waiting, Clock::time_point &acceptFrom);
    void dispatch(ClientConnection connection);
    void work();
    bool answerRequest(ClientConnection &connection);
    void handBack(ClientConnection connection);
    void wake();
    void closeAll(std::vector<ClientConnection> &connections);
};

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
    const auto *data = dynamic_cast<const HttpDataResponse *>(response.get());
    // A streamed body is served in byte ranges too; GET says so as HEAD does.
    if (!data)
        reply.set_header("Accept-Ranges", "bytes");
    const uint64_t size = response->contentLength();
    const RangeAnswer range = request.has_header("Range") ? rangeAnswer(request.get_header_value("Range"), size)
                                                          : RangeAnswer {RangeAnswer::Whole};
    if (range.kind == RangeAnswer::Unsatisfiable) {
        reply.status = 416;
        reply.set_header("Content-Range", "bytes */" + std::to_string(size));
        return;
    }
    const uint64_t first = range.kind == RangeAnswer::Part ? range.first : 0;
    const uint64_t length = range.kind == RangeAnswer::Part ? range.length : size;
    if (range.kind == RangeAnswer::Part) {
        reply.status = 206;
        reply.set_header("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(first + length - 1) +
                                              "/" + std::to_string(size));
    }
    if (data) {
        reply.set_content(data->data().substr(first, length), type);
        return;
    }
    // The server asks for everything from offset on; the response hands out what it reads in
    // one go and the server asks again for the rest. A read that gives nothing (the file
    // shrank, or failed) ends the transfer: the client never waits for bytes that will not come.
    reply.set_content_provider(length, type, [connection, response, first](size_t offset, size_t left, httplib::DataSink &sink) {
        if (response->offset() != first + offset)
            response->setOffset(first + offset);
        const auto bytes = response->readDataOfLength(left);
        return bytes && !bytes->empty() && sink.write(bytes->data(), bytes->size());
    });
}

void HttpServer::Impl::receive()
{
    std::vector<ClientConnection> waiting;
    Clock::time_point acceptFrom;
    std::vector<pollfd> polled;
    while (!stopping) {
        {
            const std::lock_guard lock(mutex);
            for (auto &connection : returned)
                waiting.push_back(std::move(connection));
            returned.clear();
        }
        Clock::time_point wakeAt = Clock::time_point::max();
        for (const auto &connection : waiting)
            wakeAt = std::min(wakeAt, connection.deadline(options));
        const bool accepting = Clock::now() >= acceptFrom;
        if (!accepting)
            wakeAt = std::min(wakeAt, acceptFrom);
        polled.assign({{wakeFd, POLLIN, 0}, {accepting ? listenFd : -1, POLLIN, 0}});
        for (const auto &connection : waiting)
            polled.push_back({connection.fd, POLLIN, 0});
        // A connection handed back with a whole request already received is looked at at once.
        const bool pending = std::any_of(waiting.begin(), waiting.end(), [](const auto &c) { return c.headIsWhole(); });
        const auto wait = std::chrono::ceil<milliseconds>(wakeAt - Clock::now());
        poll(polled.data(), polled.size(),
             pending ? 0 : wakeAt == Clock::time_point::max() ? -1 : int(std::max<int64_t>(wait.count(), 0)));
        if (polled[0].revents & POLLIN) {
            eventfd_t count;
            eventfd_read(wakeFd, &count);
        }

        const auto now = Clock::now();
        std::vector<ClientConnection> stillWaiting;
        for (size_t i = 0; i < waiting.size(); ++i) {
            ClientConnection &connection = waiting[i];
            // A client may close its side right after its request: the request is answered.
            const bool open = !polled[i + 2].revents || connection.receive();
            if (connection.headIsWhole()) {
                dispatch(std::move(connection));
            } else if (!open) {
                close(connection.fd);
            } else if (now >= connection.deadline(options)) {
                // A client that began a request hears why it ends; one that sent nothing does not.
                static constexpr char timedOut[] =
                    "HTTP/1.1 408 Request Timeout\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                if (!connection.unanswered.empty())
                    send(connection.fd, timedOut, sizeof timedOut - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                close(connection.fd);
            } else {
                stillWaiting.push_back(std::move(connection));
            }
        }
        waiting.swap(stillWaiting);
        if (polled[1].revents & POLLIN)
            acceptClients(waiting, acceptFrom);
    }
    closeAll(waiting);
    close(listenFd);
    listenFd = -1;
}

void HttpServer::Impl::acceptClients(std::vector<ClientConnection> &waiting, Clock::time_point &acceptFrom)
{
    const auto dropLongestWaiting = [&waiting] {
        const auto longest = std::min_element(waiting.begin(), waiting.end(),
                                              [](const auto &a, const auto &b) { return a.since < b.since; });
        close(longest->fd);
        waiting.erase(longest);
    };
    for (;;) {
        const int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            if (waiting.size() >= options.maxWaiting)
                dropLongestWaiting();
            waiting.push_back({fd, {}, Clock::now(), false});
        } else if ((errno == EMFILE || errno == ENFILE) && !waiting.empty()) {
            dropLongestWaiting();
        } else if (errno != EINTR && errno != ECONNABORTED) {
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                acceptFrom = Clock::now() + kAcceptRest;
            return;
        }
    }
}

void HttpServer::Impl::dispatch(ClientConnection connection)
{
    {
        const std::lock_guard lock(mutex);
        ready.push_back(std::move(connection));
    }
    readyChanged.notify_one();
}

void HttpServer::Impl::work()
{
    for (;;) {
        ClientConnection connection;
        {
            std::unique_lock lock(mutex);
            readyChanged.wait(lock, [this] { return stopping || !ready.empty(); });
            if (stopping)
                return;
            connection = std::move(ready.front());
            ready.pop_front();
            answering.insert(connection.fd);
        }
        const bool keep = answerRequest(connection);
        {
            const std::lock_guard lock(mutex);
            answering.erase(connection.fd);
            if (keep && !stopping) {
                connection.since = Clock::now();
                connection.keptAlive = true;
                returned.push_back(std::move(connection));
                wake();
                continue;
            }
        }
        close(connection.fd);
    }
}

// Answers the request at the start of what the connection received; true when the
// connection stays open for another one.
bool HttpServer::Impl::answerRequest(ClientConnection &connection)
{
    RequestStream stream(connection, options.writeTimeout);
    bool closeRequested = false;
    bool keep = false;
    const bool answered = answerer.answer(stream, closeRequested, [&keep](httplib::Request &request) {
        // Ranges are measured against the response by answer(), never by httplib, which lets
        // an end past the body stand.
        request.ranges.clear();
        // A body is never read, so it must not pass for the next request: the connection
        // ends with this answer, and the answer says so.
        keep = !hasBody(request);
        if (!keep) {
            request.headers.erase("Connection");
            request.set_header("Connection", "close");
        }
    });
    connection.unanswered.erase(0, stream.consumed());
    // keep stays false for a request httplib could not parse: it has answered it with an error.
    return answered && keep && !closeRequested;
}

void HttpServer::Impl::wake()
{
    eventfd_write(wakeFd, 1);
}

void HttpServer::Impl::closeAll(std::vector<ClientConnection> &connections)
{
    for (const auto &connection : connections)
        close(connection.fd);
    connections.clear();
}

HttpServer::HttpServer(Options options) : impl_(std::make_unique<Impl>())
{
    impl_->options = std::move(options);
    impl_->answerer.set_keep_alive_timeout(impl_->options.keepAliveTimeout.count());
    // Requests only read: GET and HEAD are answered, every other method is not allowed.
    impl_->answerer.set_pre_routing_handler([this](const httplib::Request &request, httplib::Response &reply) {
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
    addrinfo hints {};
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return EADDRNOTAVAIL;
    const int fd = socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    // A port left in TIME_WAIT by the last run is taken again; a port another program listens
    // on is not (no SO_REUSEPORT).
    const bool listening = fd >= 0 && setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
                           bind(fd, found->ai_addr, found->ai_addrlen) == 0 && listen(fd, SOMAXCONN) == 0;
    const int error = errno;
    freeaddrinfo(found);
    if (!listening) {
        if (fd >= 0)
            close(fd);
        return error;
    }
    std::string ip;
    endpointOf(fd, getsockname, ip, impl_->port);
    impl_->listenFd = fd;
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
    impl_->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    impl_->answerer.setServing(true);
    impl_->reception = std::thread([this] { impl_->receive(); });
    const unsigned workerCount = std::max(8u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < workerCount; ++i)
        impl_->workers.emplace_back([this] { impl_->work(); });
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
    {
        const std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
        impl_->answerer.setServing(false);
        // Transfers under way end at once, whatever their client does.
        for (int fd : impl_->answering)
            shutdown(fd, SHUT_RDWR);
    }
    impl_->readyChanged.notify_all();
    impl_->wake();
    impl_->reception.join();
    for (auto &worker : impl_->workers)
        worker.join();
    impl_->workers.clear();
    for (const auto &connection : impl_->ready)
        close(connection.fd);
    impl_->ready.clear();
    impl_->closeAll(impl_->returned);
    close(impl_->wakeFd);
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
