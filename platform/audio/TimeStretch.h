#pragma once

#include "platform/audio/PcmFormat.h"

#include <cstdint>
#include <string>
#include <vector>

struct AVFilterGraph;
struct AVFilterContext;
struct AVFrame;

// Changes the speed of interleaved 16-bit PCM while keeping its pitch (libavfilter's atempo,
// a WSOLA time-stretcher). Tempo 2 plays twice as fast. Not thread-safe: one user at a time.
class TimeStretch {
public:
    static constexpr double minimumTempo = 0.5;
    static constexpr double maximumTempo = 2.0;

    TimeStretch(const PcmFormat &format, double tempo);
    ~TimeStretch();
    TimeStretch(const TimeStretch &) = delete;
    TimeStretch &operator=(const TimeStretch &) = delete;

    // False when the filter could not be built; error() says why.
    bool valid() const { return graph_ != nullptr; }
    const std::string &error() const { return error_; }
    double tempo() const { return tempo_; }
    // Takes effect for the audio processed from now on; clamped to the supported range.
    void setTempo(double tempo);

    // Stretches frames of input and appends the output produced so far to out. The stretcher
    // holds back a little audio (under a tenth of a second of input), which later input or
    // finish() pushes out.
    void process(const int16_t *samples, size_t frames, std::vector<int16_t> &out);
    // Appends everything still held back, then starts afresh for the next input. The output
    // since the last start then lasts as long as its input over the tempo, to the frame.
    void finish(std::vector<int16_t> &out);
    // Drops everything held back and starts afresh.
    void reset();

private:
    // The silence that takes the last input through the stretch at the end, in pieces: more
    // than atempo holds back.
    static constexpr int silencePieces = 10;

    void build();
    void release();
    // The input goes to the filter in pieces of this many frames (10 ms).
    size_t pieceFrames() const;
    // Hands one piece of input to the filter; false when it cannot take it.
    bool feed(const int16_t *samples, size_t frames);
    // Appends the output produced so far to out and counts it.
    void drain(std::vector<int16_t> &out);

    PcmFormat format_;
    double tempo_;
    std::string error_;
    AVFilterGraph *graph_ = nullptr;
    AVFilterContext *source_ = nullptr;
    AVFilterContext *sink_ = nullptr;
    AVFrame *frame_ = nullptr;
    int64_t nextPts_ = 0;
    double stretchedInput_ = 0; // output frames the input since the start stands for
    int64_t framesOut_ = 0;     // output frames produced since the start
};
