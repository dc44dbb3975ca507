/*
 * Serves the bytes of one regular file as an HTTP response, in chunks. initWithFilePath resolves
 * the path, checks that it names a regular file and records its size. The file is opened only on
 * the first setOffset or readDataOfLength call. Any failure goes through abort, which tells the
 * connection and makes every later read or seek answer nothing.
 */
#include "wifi/HTTPFileResponse.h"

#include "platform/services/HttpConnection.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::unique_ptr<HTTPFileResponse> HTTPFileResponse::initWithFilePath(const std::string &path, HttpConnection *connection)
{
    char resolved[PATH_MAX];
    // realpath removes links and relative parts; an empty path or one that does not resolve gives
    // no response.
    if (path.empty() || !realpath(path.c_str(), resolved))
        return nullptr;
    struct stat info {};
    // Only regular files: opening a FIFO or a device would block or read without end.
    if (stat(resolved, &info) != 0 || !S_ISREG(info.st_mode))
        return nullptr;
    // The length is fixed here, so bytes added to the file later are not served.
    return std::unique_ptr<HTTPFileResponse>(new HTTPFileResponse(connection, resolved, uint64_t(info.st_size)));
}

HTTPFileResponse::HTTPFileResponse(HttpConnection *connection, std::string filePath, uint64_t fileLength)
    : connection_(connection), filePath_(std::move(filePath)), fileLength_(fileLength)
{
}

HTTPFileResponse::~HTTPFileResponse()
{
    if (fileFD_ >= 0)
        close(fileFD_);
}

bool HTTPFileResponse::openFile()
{
    // The resolved path has no links left; one appearing there since is not followed, and the
    // opened file must still be a regular one.
    fileFD_ = open(filePath_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    struct stat info {};
    if (fileFD_ >= 0 && (fstat(fileFD_, &info) != 0 || !S_ISREG(info.st_mode))) {
        close(fileFD_);
        fileFD_ = -1;
    }
    // Every failure to open a usable file aborts the whole response.
    if (fileFD_ < 0) {
        abort();
        return false;
    }
    return true;
}

bool HTTPFileResponse::openFileIfNeeded()
{
    if (aborted_)
        return false;
    // Once the file is open, it is never opened again.
    return fileFD_ >= 0 || openFile();
}

void HTTPFileResponse::setOffset(uint64_t offset)
{
    if (!openFileIfNeeded())
        return;
    // The offset is recorded even when the seek then fails and aborts.
    fileOffset_ = offset;
    if (lseek(fileFD_, off_t(offset), SEEK_SET) < 0)
        abort();
}

std::optional<std::string_view> HTTPFileResponse::readDataOfLength(uint64_t length)
{
    if (!openFileIfNeeded())
        return std::nullopt;
    // Clamped to 0 once the offset has passed the length: with length 100 and offset 120, left is
    // 0 and an empty view is returned without reading.
    const uint64_t left = fileLength_ > fileOffset_ ? fileLength_ - fileOffset_ : 0;
    // The smallest of the request, the bytes left and maxChunk; for example, a request of 1048576
    // with 300 bytes left reads 300.
    const auto count = uint32_t(std::min<uint64_t>({length, left, maxChunk}));
    if (count == 0)
        return std::string_view();
    // The buffer only grows and is reused, so a returned view stays valid only until the next
    // read.
    if (count > bufferSize_) {
        buffer_ = std::make_unique<char[]>(count);
        bufferSize_ = count;
    }
    // read may return fewer bytes than asked, and the offset advances by the count actually read.
    const ssize_t got = read(fileFD_, buffer_.get(), count);
    if (got <= 0) {
        // The file ended early (it shrank) or could not be read.
        abort();
        return std::nullopt;
    }
    fileOffset_ += uint64_t(got);
    return std::string_view(buffer_.get(), size_t(got));
}

void HTTPFileResponse::abort()
{
    if (connection_)
        connection_->responseDidAbort(this);
    aborted_ = true;
}

HttpResponse::Headers HTTPFileResponse::httpHeaders() const
{
    // Fixed headers with no length or file name; the client is told to save the body as an
    // attachment.
    return {{"Content-Type", "application/force-download;"}, {"Content-Disposition", "attachment;"}};
}
