#pragma once

#include "platform/media/AudioFileWriter.h"
#include "platform/media/MediaTime.h"
#include "platform/media/VideoSettings.h"

#include <string>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;
class PixelBuffer;

// The video stream of a movie written by an AudioFileWriter: H.264 through libx264 in 4:2:0,
// at the size of its settings. Each picture is converted from the pixel buffer (any size, scaled
// to fit) with libswscale and encoded at once; it is shown from its time until the next
// picture, and the last one until the end of the audio (at least one frame of 1/30 s), so a
// still picture spans the whole movie in every player. Packets are written when their length is
// known: a picture's when the next one comes or the file closes.
//
// One thread at a time, like its AudioFileWriter.
class VideoStreamWriter final : public AudioFileWriter::CompanionStream {
public:
    static constexpr int kFrameRate = 30;

    explicit VideoStreamWriter(VideoSettings settings);
    ~VideoStreamWriter() override;
    VideoStreamWriter(const VideoStreamWriter &) = delete;
    VideoStreamWriter &operator=(const VideoStreamWriter &) = delete;

    // Whether libx264 is there to encode.
    static bool isAvailable();

    bool addStream(AVFormatContext *format, std::string *error) override;
    // Encodes the picture shown from time on; false with error when it cannot.
    bool append(const PixelBuffer &picture, MediaTime time, std::string *error);
    bool finish(MediaTime audioLength, std::string *error) override;

private:
    bool fail(const std::string &what, int averror, std::string *error) const;
    // Takes every packet the encoder has ready, writing the one held before each.
    bool drain(std::string *error);
    bool writeHeld(int64_t end, std::string *error);

    VideoSettings settings_;
    AVFormatContext *format_ = nullptr;
    AVStream *stream_ = nullptr;
    AVCodecContext *codec_ = nullptr;
    AVFrame *frame_ = nullptr;
    AVPacket *packet_ = nullptr;
    AVPacket *held_ = nullptr;
    SwsContext *scaler_ = nullptr;
    bool holding_ = false;
};
