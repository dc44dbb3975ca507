#include "platform/media/HeldAudio.h"

#include "platform/core/FileOps.h"
#include "platform/media/EncoderSettings.h"
#include "platform/media/MediaInput.h"
#include "platform/media/Mp3InfoTag.h"
#include "platform/media/Mp3Settings.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/crc.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <lame/lame.h>

namespace {

// The most packets a new AAC encoder is primed with.
constexpr int maxAacPriming = 8;
constexpr char magic[8] = {'v', 'r', 'h', 'e', 'l', 'd', '2', '\n'};

// What precedes the samples in the file (the machine's own byte order: the file never leaves it).
struct Header {
    char magic[8];
    uint32_t codec;
    uint32_t sampleRate;
    uint32_t bitRate;
    uint32_t samplesPerPacket;
    uint64_t packetEnd;
    uint32_t packetCount;
    uint32_t checksum; // CRC-32 of the header (with 0 here) and the samples
    int64_t totalSamples;
    uint64_t sampleCount;
};
static_assert(sizeof(Header) == 56);

uint32_t checksum(Header header, const int16_t *samples, size_t count)
{
    header.checksum = 0;
    const AVCRC *table = av_crc_get_table(AV_CRC_32_IEEE);
    const uint32_t crc = av_crc(table, 0, reinterpret_cast<const uint8_t *>(&header), sizeof header);
    return av_crc(table, crc, reinterpret_cast<const uint8_t *>(samples), count * sizeof(int16_t));
}

using PacketBytes = std::vector<std::string>;

std::optional<PacketBytes> failure(std::string *reason, std::string why)
{
    *reason = std::move(why);
    return std::nullopt;
}

// LAME's frames of the samples from `from` on. Appended to a file's frames they have no tag
// frame and no bit reservoir, so each frame decodes without bytes of the frames before it; a
// whole stream begins with its tag frame, as the recording's encoder writes it.
std::optional<PacketBytes> encodeMp3(const HeldAudio::Held &held, Mp3Settings::Stream stream, size_t from,
                                     std::string *reason)
{
    lame_global_flags *lame = Mp3Settings::newEncoder(held.sampleRate, stream);
    if (!lame)
        return failure(reason, "the MP3 encoder does not take a sample rate of " + std::to_string(held.sampleRate));
    const int16_t *samples = held.samples.data() + from;
    const int count = int(held.samples.size() - from);
    // LAME's bound for one call, 1.25 bytes a sample and 7200, and as much for the flush.
    std::vector<unsigned char> out(size_t(count) * 5 / 4 + 2 * 7200);
    const int bytes = lame_encode_buffer(lame, samples, samples, count, out.data(), int(out.size()));
    const int flushed = bytes < 0 ? bytes : lame_encode_flush(lame, out.data() + bytes, int(out.size()) - bytes);
    if (flushed >= 0 && stream == Mp3Settings::Stream::whole)
        lame_get_lametag_frame(lame, out.data(), out.size()); // into the first frame, left empty for it
    lame_close(lame);
    if (flushed < 0)
        return failure(reason, "the MP3 encoder failed (" + std::to_string(flushed) + ")");
    const size_t size = size_t(bytes + flushed);
    PacketBytes frames;
    for (size_t at = 0; at + 4 <= size;) {
        const uint32_t length = Mp3InfoTag::frameLength(out.data() + at);
        if (length == 0 || at + length > size)
            break;
        frames.emplace_back(reinterpret_cast<const char *>(out.data() + at), length);
        at += length;
    }
    return frames;
}

// A codec's context with a frame and a packet to work with, released together.
struct Coding {
    AVCodecContext *codec;
    AVFrame *frame = av_frame_alloc();
    AVPacket *packet = av_packet_alloc();

    explicit Coding(AVCodecContext *context) : codec(context) {}
    ~Coding()
    {
        avcodec_free_context(&codec);
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
    Coding(const Coding &) = delete;
    Coding &operator=(const Coding &) = delete;
    bool isReady() const { return codec && frame && packet; }
};

// The packets of FFmpeg's encoder of the recording's settings, the last frame as short as the
// samples end, as the writer's close encodes it; *configuration, when asked for, is the encoder's.
std::optional<PacketBytes> encodeWithFFmpeg(const HeldAudio::Held &held, const char *encoder, std::string *reason,
                                            std::string *configuration = nullptr)
{
    std::string why;
    Coding coding(EncoderSettings::openEncoder(encoder, held.sampleRate, held.bitRate, configuration != nullptr, &why));
    AVCodecContext *codec = coding.codec;
    AVFrame *frame = coding.frame;
    AVPacket *packet = coding.packet;
    if (!coding.isReady() || codec->frame_size != held.samplesPerPacket)
        return failure(reason, why.empty() ? "the encoder does not take the recording's settings" : why);
    frame->format = codec->sample_fmt;
    frame->nb_samples = codec->frame_size;
    int status = av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout);
    if (status >= 0)
        status = av_frame_get_buffer(frame, 0);
    PacketBytes packets;
    const auto receive = [&] {
        while ((status = avcodec_receive_packet(codec, packet)) >= 0) {
            packets.emplace_back(reinterpret_cast<const char *>(packet->data), size_t(packet->size));
            av_packet_unref(packet);
        }
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
            status = 0;
    };
    const size_t frameSize = size_t(codec->frame_size);
    for (size_t at = 0; status >= 0 && at < held.samples.size(); at += frameSize) {
        if ((status = av_frame_make_writable(frame)) < 0)
            break;
        EncoderSettings::fillFrame(frame, held.samples.data() + at, std::min(frameSize, held.samples.size() - at));
        frame->pts = int64_t(at);
        if ((status = avcodec_send_frame(codec, frame)) >= 0)
            receive();
    }
    if (status >= 0 && (status = avcodec_send_frame(codec, nullptr)) >= 0)
        receive();
    if (configuration && codec->extradata)
        configuration->assign(reinterpret_cast<const char *>(codec->extradata), size_t(codec->extradata_size));
    if (status < 0)
        return failure(reason, "the encoder failed: " + MediaInput::errorText(status));
    return packets;
}

// How far the audio decoded from packets after `last` is from the samples `expected`: the root mean
// square of the difference over each packet's samples, the largest; a new decoder takes `last`
// only for its overlap with the first packet.
std::optional<double> decodingError(const std::string &configuration, int sampleRate, const std::string &last,
                                    const PacketBytes &packets, const int16_t *expected, size_t count)
{
    const AVCodec *decoder = avcodec_find_decoder(AV_CODEC_ID_AAC);
    Coding coding(decoder ? avcodec_alloc_context3(decoder) : nullptr);
    AVCodecContext *codec = coding.codec;
    AVFrame *frame = coding.frame;
    AVPacket *packet = coding.packet;
    if (!coding.isReady() ||
        !(codec->extradata = static_cast<uint8_t *>(av_mallocz(configuration.size() + AV_INPUT_BUFFER_PADDING_SIZE))))
        return std::nullopt;
    std::memcpy(codec->extradata, configuration.data(), configuration.size());
    codec->extradata_size = int(configuration.size());
    codec->sample_rate = sampleRate;
    av_channel_layout_default(&codec->ch_layout, 1);
    bool decoding = avcodec_open2(codec, decoder, nullptr) >= 0;
    // Each packet gives one frame: the samples the packet and the one before it overlap in.
    const auto decode = [&](const std::string &bytes) {
        decoding = decoding && av_new_packet(packet, int(bytes.size())) >= 0;
        if (!decoding)
            return false;
        std::memcpy(packet->data, bytes.data(), bytes.size());
        decoding = avcodec_send_packet(codec, packet) >= 0 && avcodec_receive_frame(codec, frame) >= 0 &&
                   frame->format == AV_SAMPLE_FMT_FLTP;
        av_packet_unref(packet);
        return decoding;
    };
    decode(last);
    double worst = 0;
    for (size_t i = 0, at = 0; decoding && i < packets.size() && at < count; ++i) {
        if (!decode(packets[i]))
            break;
        const auto *decoded = reinterpret_cast<const float *>(frame->data[0]);
        const size_t n = std::min(size_t(frame->nb_samples), count - at);
        double sum = 0;
        for (size_t k = 0; k < n; ++k)
            sum += std::pow(double(decoded[k]) * 32768.0 - expected[at + k], 2);
        worst = std::max(worst, std::sqrt(sum / double(std::max<size_t>(n, 1))));
        at += n;
    }
    return decoding ? std::optional(worst) : std::nullopt;
}

// AAC's transform overlaps each packet's window with the one before, so the first packet kept
// decodes right only if the new encoder coded its window as the file's encoder coded the file's
// last; and it chooses its windows, their shapes and its quantizers from the audio it has seen,
// which takes some packets to agree with the file's encoder (not always the more the better), and
// a poor choice can spoil the packets after it too. So the new encoder is primed with 2 to
// maxAacPriming packets, and the priming whose packets kept decode after the file's last closest
// to the recorded samples is taken. A file without a packet yet has no window to continue: its
// encoder's priming is the new one's.
std::optional<PacketBytes> continueAac(const HeldAudio::Held &held, const std::string &lastPacket, std::string *reason)
{
    std::optional<PacketBytes> best;
    double bestError = 0;
    for (int priming = held.packets.count == 0 ? maxAacPriming : 2; priming <= maxAacPriming; ++priming) {
        const long skipped = long(maxAacPriming - priming) * held.samplesPerPacket;
        HeldAudio::Held primed = held;
        primed.samples.erase(primed.samples.begin(), primed.samples.begin() + skipped);
        std::string configuration;
        auto packets = encodeWithFFmpeg(primed, "aac", reason, &configuration);
        if (!packets)
            return std::nullopt;
        if (packets->size() <= size_t(priming))
            continue;
        packets->erase(packets->begin(), packets->begin() + priming);
        if (held.packets.count == 0)
            return packets;
        // The first packet kept decodes to the samples of the packet after the file's last.
        const size_t at = size_t(maxAacPriming - 1) * size_t(held.samplesPerPacket);
        const auto error = decodingError(configuration, held.sampleRate, lastPacket, *packets, held.samples.data() + at,
                                         held.samples.size() - at);
        if (error && (!best || *error < bestError)) {
            best = std::move(packets);
            bestError = *error;
        }
    }
    if (!best)
        return failure(reason, "the file's last packet does not decode before the held audio");
    return best;
}

} // namespace

int HeldAudio::primingPackets(Codec codec)
{
    // LAME's delay and the overlapping transforms of MP3 and AAC reach into the packet before the
    // first one kept, and AAC's choice of windows into the packets before that (continueAac);
    // Apple Lossless codes every packet on its own.
    switch (codec) {
    case Codec::MP3: return 2;
    case Codec::AAC: return maxAacPriming;
    case Codec::AppleLossless: return 0;
    }
    return 0;
}

int64_t HeldAudio::Held::firstSample() const
{
    return (int64_t(packets.count) - primingPackets(codec)) * samplesPerPacket;
}

bool HeldAudio::save(const std::string &path, const Held &held, std::string *reason)
{
    Header header{};
    std::memcpy(header.magic, magic, sizeof magic);
    header.codec = uint32_t(held.codec);
    header.sampleRate = uint32_t(held.sampleRate);
    header.bitRate = uint32_t(held.bitRate);
    header.samplesPerPacket = uint32_t(held.samplesPerPacket);
    header.packetEnd = held.packets.end;
    header.packetCount = held.packets.count;
    header.totalSamples = held.totalSamples;
    header.sampleCount = held.samples.size();
    header.checksum = checksum(header, held.samples.data(), held.samples.size());
    std::string content(reinterpret_cast<const char *>(&header), sizeof header);
    content.append(reinterpret_cast<const char *>(held.samples.data()), held.samples.size() * sizeof(int16_t));
    if (const int error = FileOps::writeAtomically(path, content)) {
        *reason = FileOps::errorText(error);
        return false;
    }
    return true;
}

std::optional<HeldAudio::Held> HeldAudio::load(const std::string &path, Codec codec, std::string *reason)
{
    const auto fail = [&](const char *why) -> std::optional<Held> {
        *reason = why;
        return std::nullopt;
    };
    const auto content = FileOps::readFile(path);
    if (!content)
        return fail("");
    Header header{};
    if (content->size() < sizeof header)
        return fail("it is cut short");
    std::memcpy(&header, content->data(), sizeof header);
    if (std::memcmp(header.magic, magic, sizeof magic) != 0)
        return fail("it is not a file of held audio");
    if (header.sampleCount != (content->size() - sizeof header) / sizeof(int16_t) ||
        (content->size() - sizeof header) % sizeof(int16_t) != 0)
        return fail("it is cut short");
    Held held;
    held.samples.resize(header.sampleCount);
    std::memcpy(held.samples.data(), content->data() + sizeof header, header.sampleCount * sizeof(int16_t));
    if (checksum(header, held.samples.data(), held.samples.size()) != header.checksum)
        return fail("it is damaged");
    if (header.codec != uint32_t(codec))
        return fail("it was kept for another codec than the recording's");
    held.codec = codec;
    held.sampleRate = int(header.sampleRate);
    held.bitRate = int(header.bitRate);
    held.samplesPerPacket = int(header.samplesPerPacket);
    held.packets = Packets{header.packetEnd, header.packetCount};
    held.totalSamples = header.totalSamples;
    if (held.samplesPerPacket <= 0 || held.totalSamples - held.firstSample() != int64_t(held.samples.size()))
        return fail("its samples do not end where the recording's did");
    return held;
}

std::optional<std::vector<std::string>> HeldAudio::packetsAfter(const Held &held, const Packets &filePackets,
                                                                const std::string &lastPacket, std::string *reason)
{
    if (filePackets != held.packets)
        return failure(reason, "it was saved for other packets than the file has");
    if (held.codec == Codec::AAC)
        return continueAac(held, lastPacket, reason);
    // A pause before LAME wrote anything leaves an empty file: the recording is encoded whole.
    if (held.codec == Codec::MP3 && filePackets.end == 0)
        return encodeMp3(held, Mp3Settings::Stream::whole, size_t(-held.firstSample()), reason);
    auto packets = held.codec == Codec::MP3 ? encodeMp3(held, Mp3Settings::Stream::appended, 0, reason)
                                            : encodeWithFFmpeg(held, "alac", reason);
    if (!packets)
        return std::nullopt;
    const size_t priming = size_t(primingPackets(held.codec));
    if (packets->size() <= priming)
        return failure(reason, "the encoder made no packets of it");
    packets->erase(packets->begin(), packets->begin() + long(priming));
    return packets;
}
