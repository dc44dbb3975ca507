/*
 * Renders one track segment as mono float samples by pulling packets from its input, decoding
 * them, cutting each frame to the segment's source range, and queuing the converted samples in
 * pending_ for read to hand out. open must succeed before read: it reuses the asset's
 * already-opened input when reading starts past sample 0, and otherwise opens the file anew. It
 * also sets up the decoder and, for a scaled segment, an atempo filter graph, and where the
 * container seeks exactly it jumps to shortly before the range. read calls pump, which calls
 * receiveFrames and then takeFrame, until enough samples are queued; each frame is copied as it is
 * or passed through swresample, and for a scaled segment goes through the stretch graph on its way
 * to pending_. Once the range's end is passed or the input runs out, finishInput flushes the
 * resampler and the stretch and sets inputDone_, which stops every loop.
 */
#include "platform/media/SegmentDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>

namespace {

// Decoding restarts this long before a seek target, so decoders with a warm-up (AAC) are
// settled when the first kept sample comes out.
constexpr double kSeekPreroll = 0.5;

// Stores the message only when error is given and always answers false, so callers can return it
// in one expression.
bool fail(std::string *error, std::string text)
{
    if (error)
        *error = std::move(text);
    return false;
}

// atempo takes factors from 0.5 to 100: larger or smaller tempos run as a chain.
std::vector<double> tempoChain(double tempo)
{
    // Splits the tempo into factors whose product is the tempo. For example, 0.2 gives 0.5, 0.5,
    // 0.8, and 250 gives 100, 2.5.
    std::vector<double> chain;
    while (tempo < 0.5) {
        chain.push_back(0.5);
        tempo /= 0.5;
    }
    while (tempo > 100) {
        chain.push_back(100);
        tempo /= 100;
    }
    chain.push_back(tempo);
    return chain;
}

// Whether a decoded frame is already what the reader renders (one channel of float samples at
// its rate), so its samples are taken as they are rather than through the resampler.
bool isMonoFloatAt(const AVFrame &frame, int rate)
{
    const auto format = AVSampleFormat(frame.format);
    const AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    // A single channel has the same memory layout whether planar or packed, so both float formats
    // qualify, and a channel count of one with unspecified order is accepted as mono.
    return (format == AV_SAMPLE_FMT_FLT || format == AV_SAMPLE_FMT_FLTP) && frame.sample_rate == rate &&
           frame.ch_layout.nb_channels == 1 &&
           (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_compare(&frame.ch_layout, &mono) == 0);
}

} // namespace

// A negative sampleCount is clamped to 0, so read then answers 0 at once.
SegmentDecoder::SegmentDecoder(const TrackSegment &segment, int rate, int64_t sampleCount)
    : segment_(segment), rate_(rate), sampleCount_(std::max<int64_t>(sampleCount, 0))
{
}

// Each of these frees accepts a null pointer, so a decoder whose open failed partway is torn down
// the same way.
SegmentDecoder::~SegmentDecoder()
{
    avfilter_graph_free(&stretchGraph_);
    swr_free(&resampler_);
    avcodec_free_context(&codec_);
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    av_frame_free(&stretched_);
}

bool SegmentDecoder::open(std::string *error)
{
    // An empty segment has no input; with inputDone_ set, read fills every requested sample with
    // silence up to sampleCount.
    if (segment_.isEmpty())
        return inputDone_ = true;
    input_ = handedOverInput();
    std::string reason;
    if (!input_)
        input_ = MediaInput::open(segment_.path, &reason);
    if (!input_)
        return fail(error, segment_.path + ": " + reason);
    if (segment_.stream < 0 || unsigned(segment_.stream) >= input_->nb_streams ||
        input_->streams[segment_.stream]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
        return fail(error, segment_.path + ": the audio stream is missing");
    if (!openDecoder(error) || (segment_.isScaled() && !openStretch(error)))
        return false;
    sourceStart_ = segment_.source.start.samples(sourceRate_);
    sourceEnd_ = segment_.source.end().samples(sourceRate_);
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    stretched_ = av_frame_alloc();
    if (!packet_ || !frame_ || !stretched_)
        return fail(error, "out of memory");
    // A successful seek leaves the position unknown until the first frame's pts sets it. If the
    // seek fails, or there is no seek, decoding runs from the start, counting position_ from 0.
    if (sourceStart_ > 0 && MediaInput::seeksExactly(input_.get()))
        positionKnown_ = !seekToStart();
    return true;
}

// The input the segment's asset opened, when reading starts with a seek; otherwise none (and
// that input is closed): an input read from before and sought to its very start does not
// decode the start as a new one does.
MediaInput::Context SegmentDecoder::handedOverInput()
{
    auto input = segment_.opened ? segment_.opened->take() : nullptr;
    if (!input || segment_.stream < 0 || unsigned(segment_.stream) >= input->nb_streams)
        return nullptr;
    const int rate = input->streams[segment_.stream]->codecpar->sample_rate;
    // The stream's own rate is used because sourceRate_ is not known until the decoder opens.
    return segment_.source.start.samples(rate) > 0 ? std::move(input) : nullptr;
}

bool SegmentDecoder::openDecoder(std::string *error)
{
    const AVStream *stream = input_->streams[segment_.stream];
    const AVCodec *decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder)
        return fail(error, segment_.path + ": no decoder for its audio");
    codec_ = avcodec_alloc_context3(decoder);
    if (!codec_ || avcodec_parameters_to_context(codec_, stream->codecpar) < 0)
        return fail(error, "out of memory");
    // Setting the packet time base makes decoded frames carry pts in the stream's time base, which
    // takeFrame rescales.
    codec_->pkt_timebase = stream->time_base;
    const int result = avcodec_open2(codec_, decoder, nullptr);
    if (result < 0)
        return fail(error, segment_.path + ": " + MediaInput::errorText(result));
    sourceRate_ = stream->codecpar->sample_rate;
    // Discarding every other stream stops the demuxer from delivering its packets; pump still
    // drops any that arrive.
    for (unsigned i = 0; i < input_->nb_streams; ++i)
        input_->streams[i]->discard = int(i) == segment_.stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    return true;
}

bool SegmentDecoder::openStretch(std::string *error)
{
    stretchGraph_ = avfilter_graph_alloc();
    if (!stretchGraph_)
        return fail(error, "out of memory");
    // The source is declared as mono float at the output rate, matching what convert writes into
    // the frames that stretch sends in.
    const std::string source = "sample_rate=" + std::to_string(rate_) + ":sample_fmt=flt:channel_layout=mono:time_base=1/" +
                               std::to_string(rate_);
    if (avfilter_graph_create_filter(&stretchIn_, avfilter_get_by_name("abuffer"), "in", source.c_str(), nullptr,
                                     stretchGraph_) < 0 ||
        avfilter_graph_create_filter(&stretchOut_, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr,
                                     stretchGraph_) < 0)
        return fail(error, "the time stretch is not available");
    AVFilterContext *previous = stretchIn_;
    // A tempo above 1 plays faster. For example, a 10 s source fitted into a 5 s target gives
    // tempo 2.
    const double tempo = segment_.source.duration.seconds() / segment_.target.duration.seconds();
    for (double factor : tempoChain(tempo)) {
        AVFilterContext *stage = nullptr;
        const std::string args = "tempo=" + std::to_string(factor);
        if (avfilter_graph_create_filter(&stage, avfilter_get_by_name("atempo"), nullptr, args.c_str(), nullptr,
                                         stretchGraph_) < 0 ||
            avfilter_link(previous, 0, stage, 0) < 0)
            return fail(error, "the time stretch is not available");
        previous = stage;
    }
    AVFilterContext *format = nullptr;
    // Forcing float mono at the sink lets drainStretch read data[0] as one run of floats.
    if (avfilter_graph_create_filter(&format, avfilter_get_by_name("aformat"), nullptr,
                                     "sample_fmts=flt:channel_layouts=mono", nullptr, stretchGraph_) < 0 ||
        avfilter_link(previous, 0, format, 0) < 0 || avfilter_link(format, 0, stretchOut_, 0) < 0 ||
        avfilter_graph_config(stretchGraph_, nullptr) < 0)
        return fail(error, "the time stretch is not available");
    return true;
}

bool SegmentDecoder::seekToStart()
{
    const AVStream *stream = input_->streams[segment_.stream];
    const int64_t origin = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    // The preroll is counted in source samples. For example, at 48000 Hz with sourceStart_ 100000
    // the target is 76000, rescaled to the stream's time base and offset by its start time. The
    // backward flag lands at or before that point, and flushing drops decoder state from before
    // the seek.
    const int64_t target = std::max<int64_t>(0, sourceStart_ - int64_t(kSeekPreroll * sourceRate_));
    const int64_t timestamp = origin + av_rescale_q(target, {1, sourceRate_}, stream->time_base);
    if (av_seek_frame(input_.get(), segment_.stream, timestamp, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    avcodec_flush_buffers(codec_);
    return true;
}

int SegmentDecoder::read(float *out, int count, std::string *error)
{
    // The request is clipped to what the segment has left. For example, with sampleCount_ 1000,
    // 900 delivered and count 256, wanted is 100, and once delivered_ reaches sampleCount_ the
    // answer is 0.
    const int64_t wanted = std::min<int64_t>(count, sampleCount_ - delivered_);
    while (int64_t(pending_.size() - pendingOffset_) < wanted && !inputDone_)
        if (!pump(error))
            return -1;
    const int64_t available = int64_t(pending_.size() - pendingOffset_);
    const int64_t taken = std::min(available, wanted);
    std::copy_n(pending_.begin() + pendingOffset_, taken, out);
    std::fill(out + taken, out + wanted, 0.0f); // the input ended early: silence up to the length
    pendingOffset_ += taken;
    // Drop what has been handed out, so the queue holds at most about one decoded frame more
    // than a read asks for.
    pending_.erase(pending_.begin(), pending_.begin() + long(pendingOffset_));
    pendingOffset_ = 0;
    delivered_ += wanted;
    return int(wanted);
}

bool SegmentDecoder::pump(std::string *error)
{
    const int result = MediaInput::readPacket(input_.get(), packet_);
    if (result == AVERROR_EOF) {
        // A null packet puts the decoder into draining, so its last frames come out. finishInput
        // runs only if takeFrame has not already ended the input at the range's end.
        avcodec_send_packet(codec_, nullptr);
        return receiveFrames(error) && (inputDone_ || finishInput(error));
    }
    if (result < 0)
        return fail(error, segment_.path + ": " + MediaInput::errorText(result));
    if (packet_->stream_index != segment_.stream) {
        av_packet_unref(packet_);
        return true;
    }
    const int sent = avcodec_send_packet(codec_, packet_);
    av_packet_unref(packet_);
    // Damaged packets are skipped rather than failing the segment.
    if (sent < 0 && sent != AVERROR_INVALIDDATA)
        return fail(error, segment_.path + ": " + MediaInput::errorText(sent));
    return receiveFrames(error);
}

bool SegmentDecoder::receiveFrames(std::string *error)
{
    // The loop stops as soon as takeFrame ends the input. EAGAIN means the decoder wants another
    // packet, and EOF means it is fully drained.
    while (!inputDone_) {
        const int result = avcodec_receive_frame(codec_, frame_);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return true;
        if (result == AVERROR_INVALIDDATA)
            continue;
        if (result < 0)
            return fail(error, segment_.path + ": " + MediaInput::errorText(result));
        const bool taken = takeFrame(frame_, error);
        av_frame_unref(frame_);
        if (!taken)
            return false;
    }
    return true;
}

bool SegmentDecoder::takeFrame(AVFrame *frame, std::string *error)
{
    // Only after a seek is the position taken from pts. For example, in time base 1/1000 a pts of
    // 1600 with origin 0 at 48000 Hz gives position 76800.
    if (!positionKnown_) {
        if (frame->pts == AV_NOPTS_VALUE)
            return fail(error, segment_.path + ": the audio cannot be positioned");
        const AVStream *stream = input_->streams[segment_.stream];
        const int64_t origin = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
        position_ = av_rescale_q(frame->pts - origin, stream->time_base, {1, sourceRate_});
        positionKnown_ = true;
    }
    // The choice between copying and resampling is made once, on the first frame that reaches
    // here.
    if (!resampler_ && !copies_) {
        copies_ = isMonoFloatAt(*frame, rate_);
        if (!copies_ && !openResampler(*frame, error))
            return false;
    }
    // Only the overlap of the frame with the range is converted. For example, with position_ 1000,
    // 1024 samples and a range of 1500 to 3000, 500 samples are skipped and 524 are taken. Planar
    // formats advance each channel's plane by the skip, while packed formats advance one plane by
    // the skip times the channel count.
    const int64_t begin = std::max(position_, sourceStart_);
    const int64_t end = std::min(position_ + frame->nb_samples, sourceEnd_);
    if (end > begin) {
        const int skip = int(begin - position_);
        const int channels = frame->ch_layout.nb_channels;
        const int bytes = av_get_bytes_per_sample(AVSampleFormat(frame->format));
        const bool planar = av_sample_fmt_is_planar(AVSampleFormat(frame->format));
        const uint8_t *planes[AV_NUM_DATA_POINTERS] = {};
        for (int c = 0; c < (planar ? channels : 1); ++c)
            planes[c] = frame->extended_data[c] + size_t(skip) * bytes * (planar ? 1 : channels);
        if (!resample(planes, int(end - begin), error))
            return false;
    }
    position_ += frame->nb_samples;
    // Reaching the range's end finishes the input, so no further packets are read.
    return position_ < sourceEnd_ || finishInput(error);
}

bool SegmentDecoder::openResampler(AVFrame &frame, std::string *error)
{
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    // The resampler converts from the frame's layout, format and rate to mono float at the output
    // rate.
    if (swr_alloc_set_opts2(&resampler_, &mono, AV_SAMPLE_FMT_FLT, rate_, &frame.ch_layout,
                            AVSampleFormat(frame.format), frame.sample_rate, 0, nullptr) < 0)
        return fail(error, "the resampler cannot be set up");
    // Equal shares for every channel: the mono mix never exceeds the loudest channel.
    av_opt_set_double(resampler_, "rematrix_maxval", 1.0, 0);
    if (swr_init(resampler_) < 0)
        return fail(error, segment_.path + ": the resampler cannot take this audio");
    return true;
}

// Converts straight into the queue of samples to hand out or, for a scaled segment, into a
// frame the stretch takes over, so the samples are not copied on the way.
bool SegmentDecoder::resample(const uint8_t **input, int count, std::string *error)
{
    // swr_get_out_samples bounds the output, including samples the resampler still buffers, and
    // one more is added as margin. A flush (null input, count 0) sizes for the buffered tail
    // alone.
    const int room = copies_ ? count : std::max(swr_get_out_samples(resampler_, count), 0) + 1;
    if (stretchGraph_)
        return stretch(input, count, room, error);
    const size_t queued = pending_.size();
    pending_.resize(queued + size_t(room));
    const int produced = convert(input, count, pending_.data() + queued, room);
    // The queue is shrunk back to what was actually produced, and to nothing extra on failure.
    pending_.resize(queued + size_t(std::max(produced, 0)));
    return produced >= 0 || fail(error, "the resampler failed");
}

int SegmentDecoder::convert(const uint8_t **input, int count, float *out, int room)
{
    if (copies_) {
        // Mono float data sits in a single plane whether planar or packed, so input[0] is read
        // directly.
        std::copy_n(reinterpret_cast<const float *>(input[0]), count, out);
        return count;
    }
    auto *output = reinterpret_cast<uint8_t *>(out);
    return swr_convert(resampler_, &output, room, input, count);
}

bool SegmentDecoder::stretch(const uint8_t **input, int count, int room, std::string *error)
{
    AVFrame *frame = av_frame_alloc();
    if (!frame)
        return fail(error, "out of memory");
    frame->format = AV_SAMPLE_FMT_FLT;
    frame->sample_rate = rate_;
    // The frame is sized for the conversion's upper bound, then set to the count actually
    // produced. A conversion that produced nothing is not sent to the graph.
    frame->nb_samples = room;
    av_channel_layout_default(&frame->ch_layout, 1);
    const bool allocated = av_frame_get_buffer(frame, 0) >= 0;
    const int produced = allocated ? convert(input, count, reinterpret_cast<float *>(frame->data[0]), room) : 0;
    frame->nb_samples = std::max(produced, 0);
    const bool added = allocated && produced >= 0 && (produced == 0 || av_buffersrc_add_frame(stretchIn_, frame) >= 0);
    av_frame_free(&frame);
    if (produced < 0)
        return fail(error, "the resampler failed");
    return (added || fail(error, "the time stretch failed")) && drainStretch(error);
}

bool SegmentDecoder::drainStretch(std::string *error)
{
    for (;;) {
        const int result = av_buffersink_get_frame(stretchOut_, stretched_);
        // EAGAIN means the stretch needs more input, and EOF follows the null frame sent by
        // finishInput. Every frame it yields is appended to the queue.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return true;
        if (result < 0)
            return fail(error, "the time stretch failed");
        const float *samples = reinterpret_cast<const float *>(stretched_->data[0]);
        pending_.insert(pending_.end(), samples, samples + stretched_->nb_samples);
        av_frame_unref(stretched_);
    }
}

bool SegmentDecoder::finishInput(std::string *error)
{
    // inputDone_ is set first so the pump and receive loops stop. The resampler's buffered tail is
    // flushed before the stretch is ended, because with a graph that tail goes through the
    // stretch. The null frame then makes atempo release its last samples.
    inputDone_ = true;
    if (resampler_ && !resample(nullptr, 0, error))
        return false;
    if (!stretchGraph_)
        return true;
    if (av_buffersrc_add_frame(stretchIn_, nullptr) < 0)
        return fail(error, "the time stretch failed");
    return drainStretch(error);
}
