/*
 * Changes the tempo of interleaved 16-bit PCM through an FFmpeg filter graph of abuffer, atempo
 * and abuffersink. process() feeds the input in 10 ms frames and collects whatever the graph has
 * ready; finish() pushes the rest through and trims the output so its length matches the input
 * divided by the tempo, then builds a fresh graph for the next stream. setTempo() changes the rate
 * on the live graph. When building fails, graph_ stays null, error_ holds the reason and
 * processing does nothing.
 */
#include "platform/audio/TimeStretch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

namespace {

std::string tempoText(double tempo)
{
    char text[32];
    // Six decimals, used both in the filter arguments and in tempo commands: 1.5 becomes
    // "1.500000".
    std::snprintf(text, sizeof text, "%.6f", tempo);
    return text;
}

std::string averrorText(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

} // namespace

// The tempo is clamped to the minimumTempo to maximumTempo range; frame_ is allocated once and
// reused by every feed and drain.
TimeStretch::TimeStretch(const PcmFormat &format, double tempo)
    : format_(format), tempo_(std::clamp(tempo, minimumTempo, maximumTempo))
{
    frame_ = av_frame_alloc();
    build();
}

TimeStretch::~TimeStretch()
{
    release();
    av_frame_free(&frame_);
}

void TimeStretch::release()
{
    // Also frees the filter contexts, so source_ and sink_ are cleared with it.
    avfilter_graph_free(&graph_);
    source_ = nullptr;
    sink_ = nullptr;
}

void TimeStretch::build()
{
    release();
    // A new graph starts its timestamps and frame counts over.
    nextPts_ = 0;
    stretchedInput_ = 0;
    framesOut_ = 0;
    AVChannelLayout layout;
    av_channel_layout_default(&layout, format_.channels);
    char layoutName[64] = {};
    // The default layout for the channel count, written as its name (two channels give "stereo").
    av_channel_layout_describe(&layout, layoutName, sizeof layoutName);
    av_channel_layout_uninit(&layout);
    // At 44100 Hz stereo:
    // sample_rate=44100:sample_fmt=s16:time_base=1/44100:channel_layout=stereo. A time base of one
    // sample makes timestamps count frames.
    const std::string sourceArgs = "sample_rate=" + std::to_string(format_.sampleRate) +
                                   ":sample_fmt=s16:time_base=1/" + std::to_string(format_.sampleRate) +
                                   ":channel_layout=" + layoutName;
    const std::string tempoArgs = "tempo=" + tempoText(tempo_);

    graph_ = avfilter_graph_alloc();
    AVFilterContext *tempo = nullptr;
    // Each step runs only while every earlier one succeeded; the first negative code becomes
    // error_.
    int result = graph_ ? 0 : AVERROR(ENOMEM);
    if (result >= 0)
        result = avfilter_graph_create_filter(&source_, avfilter_get_by_name("abuffer"), "in", sourceArgs.c_str(), nullptr, graph_);
    if (result >= 0)
        result = avfilter_graph_create_filter(&tempo, avfilter_get_by_name("atempo"), "atempo", tempoArgs.c_str(), nullptr, graph_);
    if (result >= 0)
        result = avfilter_graph_create_filter(&sink_, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr, graph_);
    if (result >= 0) {
        const AVSampleFormat formats[] = {AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_NONE};
        // Forces 16-bit output, so drain() copies samples as they are.
        result = av_opt_set_int_list(sink_, "sample_fmts", formats, AV_SAMPLE_FMT_NONE, AV_OPT_SEARCH_CHILDREN);
    }
    if (result >= 0)
        result = avfilter_link(source_, 0, tempo, 0);
    if (result >= 0)
        result = avfilter_link(tempo, 0, sink_, 0);
    if (result >= 0)
        result = avfilter_graph_config(graph_, nullptr);
    // On any failure the graph is released and processing does nothing.
    if (result < 0) {
        error_ = "time stretch: " + averrorText(result);
        release();
    }
}

void TimeStretch::setTempo(double tempo)
{
    // tempo_ changes even without a graph, and counts for stretchedInput_ from the next piece on.
    tempo_ = std::clamp(tempo, minimumTempo, maximumTempo);
    if (graph_)
        avfilter_graph_send_command(graph_, "atempo", "tempo", tempoText(tempo_).c_str(), nullptr, 0, 0);
}

// atempo hands on its output only once it has stretched as much as the frame it was given, so
// it holds back about one input frame on top of its window. The input goes in 10 ms pieces:
// what it holds back is then about its window (tens of milliseconds), whatever the caller's
// block size.
void TimeStretch::process(const int16_t *samples, size_t frames, std::vector<int16_t> &out)
{
    if (!graph_)
        return;
    const size_t piece = pieceFrames();
    // At 48000 Hz a piece is 480 frames; a 1000-frame block goes in as 480, 480 and 40.
    for (size_t at = 0; at < frames; at += piece) {
        const size_t length = std::min(piece, frames - at);
        // A failed feed drops the rest of the block, and only the pieces fed count toward
        // stretchedInput_.
        if (!feed(samples + at * size_t(format_.channels), length))
            break;
        // The output length owed: 480 frames at tempo 1.5 add 320.
        stretchedInput_ += double(length) / tempo_;
    }
    drain(out);
}

size_t TimeStretch::pieceFrames() const
{
    // 10 ms at the rate, at least one frame: 8000 Hz gives 80, 50 Hz gives 1.
    return size_t(std::max(1, format_.sampleRate / 100));
}

bool TimeStretch::feed(const int16_t *samples, size_t frames)
{
    av_frame_unref(frame_);
    frame_->format = AV_SAMPLE_FMT_S16;
    frame_->sample_rate = format_.sampleRate;
    // One interleaved plane, so data[0] holds every channel of each frame.
    av_channel_layout_default(&frame_->ch_layout, format_.channels);
    frame_->nb_samples = int(frames);
    frame_->pts = nextPts_;
    if (av_frame_get_buffer(frame_, 0) < 0)
        return false;
    std::memcpy(frame_->data[0], samples, frames * size_t(format_.bytesPerFrame()));
    // Counts in frames, matching the time base set in build().
    nextPts_ += int64_t(frames);
    return av_buffersrc_add_frame(source_, frame_) >= 0;
}

// Flushed at the end of its input, atempo's output comes out longer or shorter than the input
// over the tempo, by up to tens of milliseconds. Silence after the input takes all of the input
// through the stretch instead, and the output ends where the stretched input does.
void TimeStretch::finish(std::vector<int16_t> &out)
{
    if (!graph_)
        return;
    // The output owed for everything fed: 1000.4 rounds to 1000.
    const auto wanted = int64_t(std::llround(stretchedInput_));
    const int64_t before = framesOut_;
    std::vector<int16_t> tail;
    const std::vector<int16_t> silence(pieceFrames() * size_t(format_.channels), 0);
    // Silence pushes the held-back input through; it stops once the output has reached what is
    // owed or silencePieces pieces have gone in.
    for (int piece = 0; piece < silencePieces && framesOut_ < wanted; ++piece) {
        if (!feed(silence.data(), pieceFrames()))
            break;
        drain(tail);
    }
    // End of input flushes atempo, only when silence did not bring the output far enough.
    if (framesOut_ < wanted && av_buffersrc_add_frame(source_, nullptr) >= 0)
        drain(tail);
    const auto tailFrames = int64_t(tail.size() / size_t(format_.channels));
    // Only the output owed is kept: with before 900, wanted 1000 and 160 tail frames, 100 stay;
    // when the output had already passed wanted, none.
    const int64_t kept = std::clamp<int64_t>(wanted - before, 0, tailFrames);
    out.insert(out.end(), tail.begin(), tail.begin() + std::ptrdiff_t(kept * format_.channels));
    // The source has been fed silence or its end, so a new graph takes the next stream.
    build();
}

void TimeStretch::reset()
{
    // Drops whatever the graph holds and starts counts and timestamps at 0.
    build();
}

void TimeStretch::drain(std::vector<int16_t> &out)
{
    // Takes every frame ready; the loop ends when the sink returns a negative code because it
    // needs more input or has reached the end.
    while (av_buffersink_get_frame(sink_, frame_) >= 0) {
        const auto *data = reinterpret_cast<const int16_t *>(frame_->data[0]);
        out.insert(out.end(), data, data + size_t(frame_->nb_samples) * size_t(format_.channels));
        framesOut_ += frame_->nb_samples;
        av_frame_unref(frame_);
    }
}
