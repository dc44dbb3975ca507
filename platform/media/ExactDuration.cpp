#include "platform/media/ExactDuration.h"

#include "platform/core/FileOps.h"
#include "platform/media/MediaInput.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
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

// Decodes single packets of one stream, found by their index entries.
class PacketProbe {
public:
    PacketProbe(AVFormatContext *context, int streamIndex) : context_(context), streamIndex_(streamIndex)
    {
        const AVStream *stream = context->streams[streamIndex];
        const AVCodec *decoder = avcodec_find_decoder(stream->codecpar->codec_id);
        codec_ = decoder ? avcodec_alloc_context3(decoder) : nullptr;
        ready_ = codec_ && packet_ && frame_ && avcodec_parameters_to_context(codec_, stream->codecpar) >= 0 &&
                 avcodec_open2(codec_, decoder, nullptr) >= 0;
    }
    ~PacketProbe()
    {
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&codec_);
    }
    PacketProbe(const PacketProbe &) = delete;
    PacketProbe &operator=(const PacketProbe &) = delete;

    struct Decoded {
        int64_t position; // where the packet lies in the file
        int samples;
    };
    // The packet of the index entry, decoded on its own; none when it cannot be read or decoded.
    std::optional<Decoded> decode(int entry)
    {
        AVStream *stream = context_->streams[streamIndex_];
        const int64_t timestamp = avformat_index_get_entry(stream, entry)->timestamp;
        if (!ready_ || av_seek_frame(context_, streamIndex_, timestamp, AVSEEK_FLAG_ANY) < 0)
            return std::nullopt;
        avcodec_flush_buffers(codec_);
        int result;
        while ((result = MediaInput::readPacket(context_, packet_)) >= 0 && packet_->stream_index != streamIndex_)
            av_packet_unref(packet_);
        std::optional<Decoded> decoded;
        if (result >= 0 && packet_->pts == timestamp && avcodec_send_packet(codec_, packet_) >= 0 &&
            avcodec_receive_frame(codec_, frame_) >= 0)
            decoded = Decoded{packet_->pos, frame_->nb_samples};
        av_packet_unref(packet_);
        av_frame_unref(frame_);
        return decoded;
    }

private:
    AVFormatContext *context_;
    int streamIndex_;
    AVCodecContext *codec_ = nullptr;
    AVPacket *packet_ = av_packet_alloc();
    AVFrame *frame_ = av_frame_alloc();
    bool ready_ = false;
};

// The decoded length of Apple Lossless in CAF, from what the file holds rather than what its
// header states: its packets hold the same number of frames each except the last, so the length
// is the packets that lie whole in the file, each as long as the first one decodes, with the
// last of them decoded to learn its own length (writers that do not record the remainder, such
// as FFmpeg's, state a whole last packet). A damaged frames-per-packet field, a packet table
// that lists more packets than the file holds, or a file cut short therefore cannot make the
// audio longer than it is. None when anything is unexpected.
std::optional<double> alacInCafSeconds(AVFormatContext *context, int streamIndex)
{
    AVStream *stream = context->streams[streamIndex];
    const int entries = avformat_index_get_entries_count(stream);
    const int64_t fileSize = avio_size(context->pb);
    if (entries <= 0 || fileSize <= 0 || stream->codecpar->sample_rate <= 0)
        return std::nullopt;
    PacketProbe probe(context, streamIndex);
    const auto first = probe.decode(0);
    if (!first)
        return std::nullopt;
    // Index positions count from the start of the audio data.
    const int64_t dataStart = first->position - avformat_index_get_entry(stream, 0)->pos;
    const auto liesInFile = [&](int entry) {
        const int64_t end = entry + 1 < entries ? avformat_index_get_entry(stream, entry + 1)->pos
                                                : avformat_index_get_entry(stream, entry)->pos + 1;
        return dataStart + end <= fileSize;
    };
    int whole = 0;
    while (whole < entries && liesInFile(whole))
        ++whole;
    if (whole == 0)
        return 0.0;
    int lastSamples = first->samples;
    if (whole > 1 && whole == entries) {
        const auto last = probe.decode(whole - 1);
        if (!last)
            return std::nullopt;
        lastSamples = last->samples;
    }
    return double(int64_t(whole - 1) * first->samples + lastSamples) / stream->codecpar->sample_rate;
}

// The most seconds of PCM the file can hold: the bytes from its first packet to its end, whole
// frames only. A header field (AIFF's frame count, a data size) can claim far more.
std::optional<double> pcmSecondsInFile(AVFormatContext *context, int streamIndex)
{
    const AVCodecParameters *parameters = context->streams[streamIndex]->codecpar;
    const int bits = av_get_bits_per_sample(parameters->codec_id);
    const int channels = parameters->ch_layout.nb_channels;
    if (bits <= 0 || channels <= 0 || parameters->sample_rate <= 0)
        return std::nullopt;
    AVPacket *packet = av_packet_alloc();
    int64_t dataStart = -1;
    while (packet && MediaInput::readPacket(context, packet) >= 0) {
        const bool found = packet->stream_index == streamIndex;
        if (found)
            dataStart = packet->pos;
        av_packet_unref(packet);
        if (found)
            break;
    }
    av_packet_free(&packet);
    const int64_t fileSize = avio_size(context->pb);
    if (dataStart < 0 || fileSize < dataStart)
        return dataStart < 0 ? std::optional(0.0) : std::nullopt;
    const int64_t frameBytes = int64_t(bits) / 8 * channels;
    return double((fileSize - dataStart) / frameBytes) / parameters->sample_rate;
}

bool isPcm(AVCodecID codec)
{
    return codec >= AV_CODEC_ID_FIRST_AUDIO && codec < AV_CODEC_ID_ADPCM_IMA_QT;
}

// The length of the file at path, opened as context (nothing read from it yet).
double measureOpened(AVFormatContext *context, const std::string &path)
{
    const int index = MediaInput::bestAudioStream(context);
    if (index < 0)
        return 0;
    if (context->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE)
        return packetScan(context, index);
    const AVStream *stream = context->streams[index];
    if (std::strcmp(context->iformat->name, "mp3") == 0 && stream->codecpar->sample_rate > 0)
        if (const auto samples = lameTagSamples(path))
            return double(*samples) / stream->codecpar->sample_rate;
    if (std::strcmp(context->iformat->name, "caf") == 0 && stream->codecpar->codec_id == AV_CODEC_ID_ALAC)
        if (const auto seconds = alacInCafSeconds(context, index))
            return *seconds;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        const double stated = double(stream->duration) * av_q2d(stream->time_base);
        if (isPcm(stream->codecpar->codec_id))
            if (const auto held = pcmSecondsInFile(context, index))
                return std::min(stated, *held);
        return stated;
    }
    if (context->duration != AV_NOPTS_VALUE && context->duration > 0)
        return double(context->duration) / AV_TIME_BASE;
    return packetScan(context, index);
}

// The cached length of the file at path, or measure's answer, kept for the file's size and
// modification time.
double cached(const std::string &path, const std::function<double()> &measure)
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
    const double seconds = measure();
    std::lock_guard lock(mutex);
    cache[key] = seconds;
    return seconds;
}

} // namespace

double ExactDuration::measure(const std::string &path)
{
    const auto context = MediaInput::open(path);
    return context ? measureOpened(context.get(), path) : 0;
}

double ExactDuration::of(const std::string &path)
{
    return cached(path, [&] { return measure(path); });
}

double ExactDuration::of(const std::string &path, AVFormatContext *input)
{
    return cached(path, [&] { return measureOpened(input, path); });
}
