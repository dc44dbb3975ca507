#pragma once

#include "platform/media/MediaInput.h"

#include <cstdint>
#include <string>

struct AVPacket;

// Copies the packets of a file's first audio stream into a new file of another container
// without decoding them: the M4A → ADTS repackaging of AAC (the codec parameters, with the
// AudioSpecificConfig, go along so the muxer can write each frame's header).
//
//   AudioPacketCopy copy;
//   if (!copy.open(m4a, aac, "adts")) ... copy.error()
//   while (copy.copyNext()) ... progress copy.packetsCopied() / copy.packetCount(), cancel
//   copy.finish();
//
// Any failure (input unreadable, output not created, read or write error) makes the call return
// false with error() set. One thread at a time.
class AudioPacketCopy {
public:
    AudioPacketCopy() = default;
    ~AudioPacketCopy();
    AudioPacketCopy(const AudioPacketCopy &) = delete;
    AudioPacketCopy &operator=(const AudioPacketCopy &) = delete;

    // Opens the input and creates the output (replacing a file there) with the named muxer.
    bool open(const std::string &from, const std::string &to, const char *muxer);
    // Copies the next packet of the stream; false at the end of the input (error() empty) or
    // after a failure.
    bool copyNext();
    // Writes the trailer and closes the output.
    bool finish();

    // The number of packets the input states (0 when it does not say).
    int64_t packetCount() const { return packetCount_; }
    int64_t packetsCopied() const { return copied_; }
    const std::string &error() const { return error_; }

private:
    bool fail(const std::string &what, int averror = 0);
    void closeOutput();

    MediaInput::Context input_;
    AVFormatContext *output_ = nullptr;
    AVPacket *packet_ = nullptr;
    int stream_ = -1;
    int64_t packetCount_ = 0;
    int64_t copied_ = 0;
    std::string error_;
};
