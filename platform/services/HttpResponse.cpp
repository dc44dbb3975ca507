/*
 * Serves a body held in memory, in pieces. setOffset clamps to the body's size, each read returns
 * a view into data_ of at most length bytes and moves the offset past it, and the response is done
 * when the offset reaches the end.
 */
#include "platform/services/HttpResponse.h"

#include <algorithm>

HttpDataResponse::HttpDataResponse(std::string data, std::string contentType)
    : data_(std::move(data)), contentType_(std::move(contentType))
{
}

void HttpDataResponse::setOffset(uint64_t offset)
{
    offset_ = std::min<uint64_t>(offset, data_.size());
}

std::optional<std::string_view> HttpDataResponse::readDataOfLength(uint64_t length)
{
    // At the end, count is 0, giving an empty view rather than none.
    const uint64_t count = std::min<uint64_t>(length, data_.size() - offset_);
    const std::string_view bytes(data_.data() + offset_, count);
    offset_ += count;
    return bytes;
}

HttpResponse::Headers HttpDataResponse::httpHeaders() const
{
    return {{"Content-Type", contentType_}};
}
