#include "platform/media/ExactDuration.h"

#include "platform/core/FileOps.h"
#include "platform/media/MediaInput.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>

namespace {

uint32_t bigEndian32(const unsigned char *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The decoded length in samples that an MP3 file's Xing/Info header with a LAME extension
// states: frames × samples per frame, less the encoder's delay and padding (which decoders
// drop). FFmpeg's stream duration counts whole frames, up to two frames too long.
std::optional<int64_t> lameTagSamples(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    unsigned char head[10] = {};
    if (!file.read(reinterpret_cast<char *>(head), sizeof head))
        return std::nullopt;
    std::streamoff start = 0;
    if (std::memcmp(head, "ID3", 3) == 0)
        start = 10 + (std::streamoff(head[6] & 0x7f) << 21 | (head[7] & 0x7f) << 14 | (head[8] & 0x7f) << 7 | (head[9] & 0x7f)) +
                ((head[5] & 0x10) ? 10 : 0);
    unsigned char frame[4 + 32 + 8 + 4 + 4 + 100 + 4 + 24] = {};
    if (!file.seekg(start) || !file.read(reinterpret_cast<char *>(frame), sizeof frame))
        return std::nullopt;
    if (frame[0] != 0xff || (frame[1] & 0xe0) != 0xe0 || ((frame[1] >> 1) & 3) != 1)
        return std::nullopt;
    const bool mpeg1 = ((frame[1] >> 3) & 3) == 3;
    const bool mono = ((frame[3] >> 6) & 3) == 3;
    const unsigned char *xing = frame + 4 + (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
    if (std::memcmp(xing, "Xing", 4) != 0 && std::memcmp(xing, "Info", 4) != 0)
        return std::nullopt;
    const uint32_t flags = bigEndian32(xing + 4);
    if (!(flags & 1))
        return std::nullopt;
    const int64_t frames = bigEndian32(xing + 8);
    const unsigned char *lame = xing + 12 + ((flags & 2) ? 4 : 0) + ((flags & 4) ? 100 : 0) + ((flags & 8) ? 4 : 0);
    if (std::memcmp(lame, "LAME", 4) != 0 && std::memcmp(lame, "Lavc", 4) != 0)
        return std::nullopt;
    const int delay = lame[21] << 4 | lame[22] >> 4;
    const int padding = (lame[22] & 0x0f) << 8 | lame[23];
    const int64_t samples = frames * (mpeg1 ? 1152 : 576) - delay - padding;
    return samples > 0 ? std::optional(samples) : std::nullopt;
}

double packetScan(AVFormatContext *context, int streamIndex)
{
    const AVStream *stream = context->streams[streamIndex];
    AVPacket *packet = av_packet_alloc();
    int64_t first = AV_NOPTS_VALUE;
    int64_t end = AV_NOPTS_VALUE;
    int64_t summed = 0;
    while (av_read_frame(context, packet) >= 0) {
        if (packet->stream_index == streamIndex) {
            summed += packet->duration;
            if (packet->pts != AV_NOPTS_VALUE) {
                if (first == AV_NOPTS_VALUE || packet->pts < first)
                    first = packet->pts;
                if (end == AV_NOPTS_VALUE || packet->pts + packet->duration > end)
                    end = packet->pts + packet->duration;
            }
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    const int64_t ticks = summed > 0 ? summed : (first == AV_NOPTS_VALUE ? 0 : end - first);
    return double(ticks) * av_q2d(stream->time_base);
}

// The decoded length of Apple Lossless in CAF: its packets hold 4096 frames each except the
// last, and writers that do not record the remainder (FFmpeg's) state a whole last packet. The
// last packet is decoded to learn its true length; none when anything is unexpected.
std::optional<double> alacInCafSeconds(AVFormatContext *context, int streamIndex)
{
    AVStream *stream = context->streams[streamIndex];
    const int entries = avformat_index_get_entries_count(stream);
    const AVCodec *decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (entries <= 0 || !decoder)
        return std::nullopt;
    const int64_t lastStart = avformat_index_get_entry(stream, entries - 1)->timestamp;
    if (av_seek_frame(context, streamIndex, lastStart, AVSEEK_FLAG_ANY) < 0)
        return std::nullopt;
    AVCodecContext *codec = avcodec_alloc_context3(decoder);
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    std::optional<double> seconds;
    if (codec && packet && frame && avcodec_parameters_to_context(codec, stream->codecpar) >= 0 &&
        avcodec_open2(codec, decoder, nullptr) >= 0) {
        while (av_read_frame(context, packet) >= 0 && packet->stream_index != streamIndex)
            av_packet_unref(packet);
        if (packet->stream_index == streamIndex && packet->pts == lastStart && avcodec_send_packet(codec, packet) >= 0 &&
            avcodec_receive_frame(codec, frame) >= 0)
            seconds = double(lastStart + frame->nb_samples) * av_q2d(stream->time_base);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    return seconds;
}

} // namespace

double ExactDuration::measure(const std::string &path)
{
    auto context = MediaInput::open(path);
    if (!context)
        return 0;
    const int index = MediaInput::bestAudioStream(context.get());
    if (index < 0)
        return 0;
    if (context->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE)
        return packetScan(context.get(), index);
    const AVStream *stream = context->streams[index];
    if (std::strcmp(context->iformat->name, "mp3") == 0 && stream->codecpar->sample_rate > 0)
        if (const auto samples = lameTagSamples(path))
            return double(*samples) / stream->codecpar->sample_rate;
    if (std::strcmp(context->iformat->name, "caf") == 0 && stream->codecpar->codec_id == AV_CODEC_ID_ALAC)
        if (const auto seconds = alacInCafSeconds(context.get(), index))
            return *seconds;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        return double(stream->duration) * av_q2d(stream->time_base);
    if (context->duration != AV_NOPTS_VALUE && context->duration > 0)
        return double(context->duration) / AV_TIME_BASE;
    return packetScan(context.get(), index);
}

double ExactDuration::of(const std::string &path)
{
    using Key = std::tuple<std::string, uint64_t, double>;
    static std::mutex mutex;
    static std::map<Key, double> cache;

    const auto size = FileOps::fileSize(path);
    const auto modified = FileOps::modificationDate(path);
    if (!size || !modified)
        return 0;
    const Key key{path, *size, *modified};
    {
        std::lock_guard lock(mutex);
        if (auto it = cache.find(key); it != cache.end())
            return it->second;
    }
    const double seconds = measure(path);
    std::lock_guard lock(mutex);
    cache[key] = seconds;
    return seconds;
}
