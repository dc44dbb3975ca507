#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One answer of the HTTP server: a body of known length, read in pieces from any offset (a
// range request seeks first), with extra headers. The server reads it on the pool thread that
// answers the request until isDone(), or until a read gives nothing: the transfer then drops.
class HttpResponse {
public:
    using Headers = std::vector<std::pair<std::string, std::string>>;

    virtual ~HttpResponse() = default;

    virtual uint64_t contentLength() const = 0;
    virtual uint64_t offset() const = 0;
    virtual void setOffset(uint64_t offset) = 0;
    // The next bytes, at most length of them, valid until the next call; none when the
    // response gave up.
    virtual std::optional<std::string_view> readDataOfLength(uint64_t length) = 0;
    virtual bool isDone() const = 0;
    // Extra headers. A "Content-Type" among them (any case) is the one content type sent;
    // without one the body is sent as "application/octet-stream".
    virtual Headers httpHeaders() const { return {}; }
};

// A response whose whole body is in memory: pages and images.
class HttpDataResponse : public HttpResponse {
public:
    HttpDataResponse(std::string data, std::string contentType);

    const std::string &data() const { return data_; }

    uint64_t contentLength() const override { return data_.size(); }
    uint64_t offset() const override { return offset_; }
    void setOffset(uint64_t offset) override;
    std::optional<std::string_view> readDataOfLength(uint64_t length) override;
    bool isDone() const override { return offset_ == data_.size(); }
    Headers httpHeaders() const override;

private:
    std::string data_;
    std::string contentType_;
    uint64_t offset_ = 0;
};
