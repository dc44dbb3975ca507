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
#include <vector>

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

// The seconds of a stream whose index (MP4's sample table) says where each packet lies, up to
// the first packet that does not lie whole in the file: a table written before the audio stays
// when the file is cut short. None when every packet lies in the file.
std::optional<double> secondsBeforeMissingPacket(AVFormatContext *context, int streamIndex)
{
    AVStream *stream = context->streams[streamIndex];
    const int entries = avformat_index_get_entries_count(stream);
    const int64_t fileSize = avio_size(context->pb);
    if (entries <= 0 || fileSize <= 0)
        return std::nullopt;
    for (int entry = 0; entry < entries; ++entry) {
        const AVIndexEntry *packet = avformat_index_get_entry(stream, entry);
        if (packet->pos + packet->size > fileSize) {
            const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time
                                                                        : avformat_index_get_entry(stream, 0)->timestamp;
            return double(std::max<int64_t>(0, packet->timestamp - start)) * av_q2d(stream->time_base);
        }
    }
    return std::nullopt;
}

// CRC-8 (polynomial 0x07) of a FLAC frame header, CRC-16 (0x8005) of a whole frame.
uint16_t flacCrc(const unsigned char *bytes, size_t size, int bits, uint16_t polynomial)
{
    const uint16_t top = uint16_t(1u << (bits - 1));
    const uint16_t mask = uint16_t((1u << bits) - 1);
    uint16_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc = uint16_t(crc ^ (bytes[i] << (bits - 8)));
        for (int bit = 0; bit < 8; ++bit)
            crc = uint16_t((crc & top ? (crc << 1) ^ polynomial : crc << 1) & mask);
    }
    return crc;
}

// Where the FLAC frame beginning at frame[0] ends in samples, when its header is sound (sync
// code, reserved bits, CRC-8): its first sample (a sample number, or a frame number times the
// stream's block size) plus its own block size.
std::optional<int64_t> flacFrameEnd(const unsigned char *frame, size_t size, int streamBlockSize)
{
    if (size < 6 || frame[0] != 0xFF || (frame[1] & 0xFE) != 0xF8 || (frame[3] & 1))
        return std::nullopt;
    const bool variable = frame[1] & 1;
    const int blockCode = frame[2] >> 4, rateCode = frame[2] & 15;
    if (blockCode == 0 || rateCode == 15)
        return std::nullopt;
    size_t at = 4;
    // The frame or sample number, coded as UTF-8 is (up to 7 bytes).
    int64_t number = frame[at];
    int following = 0;
    for (unsigned char lead = frame[at]; lead & 0x80; lead = uint8_t(lead << 1))
        ++following;
    if (following == 1 || following > 7)
        return std::nullopt;
    if (following)
        number &= (1 << (7 - following)) - 1, --following;
    for (++at; following > 0; --following, ++at) {
        if (at >= size || (frame[at] & 0xC0) != 0x80)
            return std::nullopt;
        number = number << 6 | (frame[at] & 0x3F);
    }
    const size_t blockBytes = blockCode == 6 ? 1 : blockCode == 7 ? 2 : 0;
    const size_t rateBytes = rateCode == 12 ? 1 : rateCode >= 13 ? 2 : 0;
    if (at + blockBytes + rateBytes >= size)
        return std::nullopt;
    const int64_t blockSize = blockCode == 1   ? 192
                              : blockCode <= 5 ? 576 << (blockCode - 2)
                              : blockBytes     ? (blockBytes == 1 ? frame[at] : frame[at] << 8 | frame[at + 1]) + 1
                                               : 256 << (blockCode - 8);
    at += blockBytes + rateBytes;
    if (flacCrc(frame, at, 8, 0x07) != frame[at])
        return std::nullopt;
    return (variable ? number : number * streamBlockSize) + blockSize;
}

// The length in samples of a FLAC file as its last frame shows it, when that frame is whole and
// ends the file (its CRC-16 holds): a file cut short ends inside a frame. None otherwise.
std::optional<int64_t> flacSamplesByLastFrame(AVFormatContext *context, int streamIndex, const std::string &path)
{
    const AVCodecParameters *parameters = context->streams[streamIndex]->codecpar;
    if (parameters->extradata_size < 34)
        return std::nullopt;
    const unsigned char *info = parameters->extradata; // STREAMINFO
    const int blockSize = info[2] << 8 | info[3];
    const size_t largestFrame = size_t(info[7]) << 16 | size_t(info[8]) << 8 | info[9];
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    const std::streamoff fileSize = file.tellg();
    const std::streamoff tail = std::min<std::streamoff>(fileSize, std::streamoff(largestFrame ? largestFrame : 1 << 20));
    std::vector<unsigned char> bytes(size_t(std::max<std::streamoff>(tail, 0)));
    if (bytes.size() < 8 || !file.seekg(fileSize - tail) || !file.read(reinterpret_cast<char *>(bytes.data()), tail))
        return std::nullopt;
    for (size_t at = bytes.size() - 8;; --at) {
        if (bytes[at] == 0xFF)
            if (const auto end = flacFrameEnd(bytes.data() + at, bytes.size() - at, blockSize);
                end && flacCrc(bytes.data() + at, bytes.size() - at, 16, 0x8005) == 0)
                return end;
        if (at == 0)
            return std::nullopt;
    }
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
        if (std::strcmp(context->iformat->name, "flac") == 0) {
            const auto samples = flacSamplesByLastFrame(context, index, path);
            const bool proven = samples && stream->codecpar->sample_rate > 0 &&
                                double(*samples) / stream->codecpar->sample_rate >= stated;
            return proven ? stated : packetScan(context, index);
        }
        if (std::strncmp(context->iformat->name, "mov,", 4) == 0)
            if (const auto held = secondsBeforeMissingPacket(context, index))
                return std::min(stated, *held);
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
