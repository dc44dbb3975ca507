#include "platform/media/AudioFileDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// Decoding restarts this long before a seek target, so decoders that need the previous packets
// (AAC's overlap, MP3's bit reservoir) are settled when the first kept frame comes out.
constexpr double kSeekPreroll = 0.25;
// An MP3 frame may take its data from up to 511 bytes before it; with the headers and side
// information of the frames in between, restarting this many bytes earlier covers it.
constexpr int64_t kReservoirReach = 2048;
// This many packets rejected in a row end decoding as a failure.
constexpr int kRejectedPacketsLimit = 8;

} // namespace

AudioFileDecoder::~AudioFileDecoder()
{
    swr_free(&resampler_);
    avcodec_free_context(&codec_);
    av_packet_free(&packet_);
    av_frame_free(&frame_);
}

bool AudioFileDecoder::fail(const std::string &text)
{
    error_ = path_ + ": " + text;
    failed_ = true;
    return false;
}

bool AudioFileDecoder::open(const std::string &path, std::string *error)
{
    path_ = path;
    std::string reason;
    input_ = MediaInput::open(path, &reason);
    bool opened = input_ ? true : fail(reason);
    if (opened && (stream_ = MediaInput::bestAudioStream(input_.get())) < 0)
        opened = fail("the file has no audio");
    const AVStream *stream = opened ? input_->streams[stream_] : nullptr;
    const AVCodec *decoder = stream ? avcodec_find_decoder(stream->codecpar->codec_id) : nullptr;
    if (opened && !decoder)
        opened = fail("no decoder for its audio");
    if (opened) {
        codec_ = avcodec_alloc_context3(decoder);
        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
        if (!codec_ || !packet_ || !frame_ || avcodec_parameters_to_context(codec_, stream->codecpar) < 0)
            opened = fail("out of memory");
    }
    if (opened) {
        codec_->pkt_timebase = stream->time_base;
        if (const int result = avcodec_open2(codec_, decoder, nullptr); result < 0)
            opened = fail(MediaInput::errorText(result));
    }
    if (opened && (codec_->sample_rate <= 0 || codec_->ch_layout.nb_channels <= 0))
        opened = fail("the audio has no sample rate or channels");
    if (!opened) {
        if (error)
            *error = error_;
        return false;
    }
    for (unsigned i = 0; i < input_->nb_streams; ++i)
        input_->streams[i]->discard = int(i) == stream_ ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    format_ = {codec_->sample_rate, std::min(codec_->ch_layout.nb_channels, 2)};
    origin_ = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    const std::string_view name = input_->iformat->name;
    estimatedSeeks_ = name == "mp3" || name == "aac";
    return true;
}

long AudioFileDecoder::read(int16_t *out, size_t frames)
{
    const size_t channels = size_t(format_.channels);
    pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(pendingOffset_));
    pendingOffset_ = 0;
    while ((pending_.size() - pendingOffset_) / channels < frames && !failed_ && pump()) {
    }
    if (failed_)
        return -1;
    const size_t taken = std::min(frames, (pending_.size() - pendingOffset_) / channels);
    std::copy_n(pending_.begin() + std::ptrdiff_t(pendingOffset_), taken * channels, out);
    pendingOffset_ += taken * channels;
    return long(taken);
}

void AudioFileDecoder::seek(int64_t frame)
{
    if (!input_)
        return;
    frame = std::max<int64_t>(frame, 0);
    const AVStream *stream = input_->streams[stream_];
    // Near the beginning the restart point lies before it, so the decoder also gets the packets
    // of its priming samples (AAC's first packet comes before time 0).
    const int64_t start = frame - int64_t(kSeekPreroll * format_.sampleRate);
    const int64_t timestamp = origin_ + av_rescale_q(start, {1, format_.sampleRate}, stream->time_base);
    if (estimatedSeeks_ && !indexed_)
        buildIndex();
    int result;
    if (estimatedSeeks_ && !index_.empty()) {
        // The last packet at or before the restart point, found by its indexed time, and far
        // enough before the target's packet in bytes for the frames before the target to find
        // the data they borrow from earlier frames (MP3's bit reservoir: at low bit rates
        // 0.25 s of frames hold fewer bytes than it reaches back).
        const auto packetAt = [&](int64_t t) {
            const auto it = std::upper_bound(index_.begin(), index_.end(), t,
                                             [](int64_t value, const auto &entry) { return value < entry.second; });
            return it == index_.begin() ? it : std::prev(it);
        };
        const int64_t targetTimestamp = origin_ + av_rescale_q(frame, {1, format_.sampleRate}, stream->time_base);
        const int64_t latest = packetAt(targetTimestamp)->first - kReservoirReach;
        auto restart = packetAt(timestamp);
        while (restart != index_.begin() && restart->first > latest)
            --restart;
        result = av_seek_frame(input_.get(), stream_, restart->first, AVSEEK_FLAG_BYTE);
    } else {
        result = av_seek_frame(input_.get(), stream_, timestamp, AVSEEK_FLAG_BACKWARD);
    }
    if (result < 0) {
        fail("cannot seek: " + MediaInput::errorText(result));
        return;
    }
    avcodec_flush_buffers(codec_);
    if (resampler_)
        swr_init(resampler_);
    pending_.clear();
    pendingOffset_ = 0;
    positionKnown_ = false;
    dropUntil_ = frame;
    rejectedPackets_ = 0;
    flushed_ = false;
    failed_ = false;
}

void AudioFileDecoder::buildIndex()
{
    indexed_ = true;
    if (av_seek_frame(input_.get(), stream_, 0, AVSEEK_FLAG_BYTE) < 0)
        return;
    while (av_read_frame(input_.get(), packet_) >= 0) {
        if (packet_->stream_index == stream_ && packet_->pos >= 0 && packet_->pts != AV_NOPTS_VALUE)
            index_.emplace_back(packet_->pos, packet_->pts);
        av_packet_unref(packet_);
    }
}

int64_t AudioFileDecoder::indexedPts(int64_t position) const
{
    const auto it = std::lower_bound(index_.begin(), index_.end(), position,
                                     [](const auto &entry, int64_t pos) { return entry.first < pos; });
    return it != index_.end() && it->first == position ? it->second : AV_NOPTS_VALUE;
}

// Reads one packet and decodes what it gives; false at the end of the audio or on failure.
bool AudioFileDecoder::pump()
{
    if (flushed_)
        return false;
    const int result = MediaInput::readPacket(input_.get(), packet_);
    if (result == AVERROR_EOF) {
        flushed_ = true;
        avcodec_send_packet(codec_, nullptr);
        return receiveFrames();
    }
    if (result < 0)
        return fail(MediaInput::errorText(result));
    if (packet_->stream_index != stream_) {
        av_packet_unref(packet_);
        return true;
    }
    if (indexed_ && !index_.empty())
        packet_->pts = packet_->dts = indexedPts(packet_->pos);
    const int sent = avcodec_send_packet(codec_, packet_);
    av_packet_unref(packet_);
    if (sent == AVERROR_INVALIDDATA)
        return rejected();
    if (sent < 0)
        return fail(MediaInput::errorText(sent));
    rejectedPackets_ = 0;
    return receiveFrames();
}

bool AudioFileDecoder::rejected()
{
    return ++rejectedPackets_ < kRejectedPacketsLimit || fail("too many damaged packets");
}

bool AudioFileDecoder::receiveFrames()
{
    for (;;) {
        const int result = avcodec_receive_frame(codec_, frame_);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return true;
        if (result == AVERROR_INVALIDDATA) {
            if (!rejected())
                return false;
            continue;
        }
        if (result < 0)
            return fail(MediaInput::errorText(result));
        const bool taken = takeFrame(frame_);
        av_frame_unref(frame_);
        if (!taken)
            return false;
    }
}

bool AudioFileDecoder::takeFrame(AVFrame *frame)
{
    if (!positionKnown_) {
        const int64_t pts = frame->best_effort_timestamp;
        const AVStream *stream = input_->streams[stream_];
        position_ = pts == AV_NOPTS_VALUE ? dropUntil_ : av_rescale_q(pts - origin_, stream->time_base, {1, format_.sampleRate});
        positionKnown_ = true;
    }
    if (!resampler_) {
        AVChannelLayout layout;
        av_channel_layout_default(&layout, format_.channels);
        const int made = swr_alloc_set_opts2(&resampler_, &layout, AV_SAMPLE_FMT_S16, format_.sampleRate, &frame->ch_layout,
                                             AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
        if (made < 0 || swr_init(resampler_) < 0)
            return fail("the audio cannot be converted");
    }
    const size_t channels = size_t(format_.channels);
    converted_.resize(size_t(swr_get_out_samples(resampler_, frame->nb_samples)) * channels);
    uint8_t *output = reinterpret_cast<uint8_t *>(converted_.data());
    const int produced = swr_convert(resampler_, &output, int(converted_.size() / channels),
                                     const_cast<const uint8_t **>(frame->extended_data), frame->nb_samples);
    if (produced < 0)
        return fail("the audio cannot be converted");
    const int64_t skip = std::clamp<int64_t>(dropUntil_ - position_, 0, produced);
    pending_.insert(pending_.end(), converted_.begin() + std::ptrdiff_t(size_t(skip) * channels),
                    converted_.begin() + std::ptrdiff_t(size_t(produced) * channels));
    position_ += produced;
    return true;
}
