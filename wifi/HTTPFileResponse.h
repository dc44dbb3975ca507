#pragma once

#include "platform/services/HttpResponse.h"

#include <cstdint>
#include <memory>
#include <string>

class HttpConnection;

// The download of one recording: the file's bytes from disk as an attachment. The file is
// opened at the first read or seek and read a chunk of at most 512 KiB per call into a buffer
// that is reused, so a download of any size takes the same small memory (and few reads). A failed open, seek
// or read aborts: the connection is told and the server drops the transfer.
class HTTPFileResponse : public HttpResponse {
public:
    static constexpr uint32_t maxChunk = 512 * 1024;

    // None when path names nothing, or nothing that is a regular file.
    static std::unique_ptr<HTTPFileResponse> initWithFilePath(const std::string &path, HttpConnection *connection);
    ~HTTPFileResponse() override;

    uint64_t contentLength() const override { return fileLength_; }
    uint64_t offset() const override { return fileOffset_; }
    void setOffset(uint64_t offset) override;
    std::optional<std::string_view> readDataOfLength(uint64_t length) override;
    bool isDone() const override { return fileOffset_ == fileLength_; }
    Headers httpHeaders() const override;

    // The path with its symbolic links resolved.
    const std::string &filePath() const { return filePath_; }
    bool aborted() const { return aborted_; }

private:
    HTTPFileResponse(HttpConnection *connection, std::string filePath, uint64_t fileLength);

    bool openFile();
    bool openFileIfNeeded();
    void abort();

    HttpConnection *connection_;
    std::string filePath_;
    uint64_t fileLength_;
    uint64_t fileOffset_ = 0;
    bool aborted_ = false;
    int fileFD_ = -1;
    std::unique_ptr<char[]> buffer_;
    uint32_t bufferSize_ = 0;
};
