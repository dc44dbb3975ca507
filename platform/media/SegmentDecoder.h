#pragma once

#include "platform/media/AssetTrack.h"
#include "platform/media/MediaInput.h"

#include <memory>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFilterContext;
struct AVFilterGraph;
struct AVFrame;
struct AVPacket;
struct SwrContext;

// Renders one segment of a track as mono float samples at the reader's rate, and exactly the
// number of samples the segment spans on the timeline:
// - decodes the segment's source range of its stream (seeking where the container's index is
//   exact, decoding from the start otherwise, and cutting at the exact source samples);
// - resamples and down-mixes every channel in equal shares (a left-only stereo tone comes out
//   at half its amplitude);
// - for a scaled segment, stretches the audio with the pitch kept (libavfilter atempo);
// - pads with silence or cuts what the decoder or the stretch gives over the exact count.
// Packets the decoder rejects as damaged are skipped, as players do; a file that cannot be
// opened or read fails with a message.
class SegmentDecoder {
public:
    SegmentDecoder(const TrackSegment &segment, int rate, int64_t sampleCount);
    ~SegmentDecoder();
    SegmentDecoder(const SegmentDecoder &) = delete;
    SegmentDecoder &operator=(const SegmentDecoder &) = delete;

    bool open(std::string *error);
    // Fills out with up to count samples and answers how many (0 once the segment is done),
    // or -1 after a failure (error says why).
    int read(float *out, int count, std::string *error);

private:
    MediaInput::Context handedOverInput();
    bool openDecoder(std::string *error);
    bool openStretch(std::string *error);
    bool seekToStart();
    bool pump(std::string *error);
    bool receiveFrames(std::string *error);
    bool takeFrame(AVFrame *frame, std::string *error);
    bool openResampler(AVFrame &frame, std::string *error);
    bool resample(const uint8_t **input, int count, std::string *error);
    int convert(const uint8_t **input, int count, float *out, int room);
    bool stretch(const uint8_t **input, int count, int room, std::string *error);
    bool finishInput(std::string *error);
    bool drainStretch(std::string *error);

    TrackSegment segment_;
    int rate_;
    int64_t sampleCount_;
    int64_t delivered_ = 0;

    MediaInput::Context input_;
    AVCodecContext *codec_ = nullptr;
    SwrContext *resampler_ = nullptr;
    bool copies_ = false; // the decoded samples need no conversion
    AVFilterGraph *stretchGraph_ = nullptr;
    AVFilterContext *stretchIn_ = nullptr;
    AVFilterContext *stretchOut_ = nullptr;
    AVPacket *packet_ = nullptr;
    AVFrame *frame_ = nullptr;
    AVFrame *stretched_ = nullptr;

    int sourceRate_ = 0;
    int64_t sourceStart_ = 0;  // first source sample of the range
    int64_t sourceEnd_ = 0;    // one past its last sample
    int64_t position_ = 0;     // source index of the next decoded sample
    bool positionKnown_ = true;
    bool inputDone_ = false;

    std::vector<float> pending_;
    size_t pendingOffset_ = 0;
};
