#pragma once

#include "platform/audio/PcmFormat.h"
#include "platform/media/MediaInput.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

// Decodes the best audio stream of a media file into interleaved 16-bit PCM at the stream's own
// rate, with its channels (more than two are mixed down to stereo). Frames are numbered from the
// start of the stream, and seek() puts the next frame read exactly at the frame asked for:
// decoding restarts a little before the target and the frames before it are dropped. For MP3
// and ADTS, whose seeks land near a target with an estimated time, the packets are indexed once
// (on the first seek) so their times are exact too.
//
// A damaged packet is skipped as players do; a read error other than the end of the file, or a
// run of packets the decoder rejects, is a failure. One thread at a time.
class AudioFileDecoder {
public:
    AudioFileDecoder() = default;
    ~AudioFileDecoder();
    AudioFileDecoder(const AudioFileDecoder &) = delete;
    AudioFileDecoder &operator=(const AudioFileDecoder &) = delete;

    bool open(const std::string &path, std::string *error);
    const PcmFormat &format() const { return format_; }
    // Decodes up to frames into out: the number of frames, 0 at the end, -1 after a failure
    // (error() says what failed).
    long read(int16_t *out, size_t frames);
    void seek(int64_t frame);
    const std::string &error() const { return error_; }

private:
    bool pump();
    bool receiveFrames();
    bool takeFrame(AVFrame *frame);
    bool rejected();
    bool fail(const std::string &text);
    void buildIndex();
    int64_t indexedPts(int64_t position) const;

    std::string path_;
    MediaInput::Context input_;
    int stream_ = -1;
    AVCodecContext *codec_ = nullptr;
    SwrContext *resampler_ = nullptr;
    AVPacket *packet_ = nullptr;
    AVFrame *frame_ = nullptr;
    PcmFormat format_;
    int64_t origin_ = 0;           // the stream's start time, in its time base
    bool estimatedSeeks_ = false;  // seeks land near the target only (MP3, ADTS)
    bool indexed_ = false;
    std::vector<std::pair<int64_t, int64_t>> index_; // packet byte position, packet time

    int64_t position_ = 0;        // frame number of the next decoded frame
    bool positionKnown_ = true;
    int64_t dropUntil_ = 0;       // decoded frames before this one are dropped (seek target)
    int rejectedPackets_ = 0;
    bool flushed_ = false;
    bool failed_ = false;
    std::string error_;
    std::vector<int16_t> converted_;
    std::vector<int16_t> pending_;
    size_t pendingOffset_ = 0;
};
