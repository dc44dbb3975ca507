#include "platform/media/RecordingRepair.h"

#include "platform/core/FileOps.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/Text.h"
#include "platform/media/MediaInput.h"
#include "platform/media/HeldAudio.h"
#include "platform/media/Mp3InfoTag.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The priming of FFmpeg's AAC encoder, in samples, which an edit list hides.
constexpr int64_t aacPriming = 1024;

// An open recording with the bytes it can be read and patched through.
class File {
public:
    explicit File(const std::string &path) : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {}
    ~File()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    File(const File &) = delete;
    File &operator=(const File &) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }
    uint64_t size() const
    {
        struct stat info {};
        return ::fstat(fd_, &info) == 0 ? uint64_t(info.st_size) : 0;
    }
    std::string read(uint64_t offset, size_t length) const
    {
        std::string bytes(length, '\0');
        const ssize_t n = ::pread(fd_, bytes.data(), length, off_t(offset));
        bytes.resize(n > 0 ? size_t(n) : 0);
        return bytes;
    }
    bool write(uint64_t offset, const std::string &bytes)
    {
        return ::pwrite(fd_, bytes.data(), bytes.size(), off_t(offset)) == ssize_t(bytes.size());
    }
    bool truncate(uint64_t length) { return ::ftruncate(fd_, off_t(length)) == 0 && ::fsync(fd_) == 0; }

private:
    int fd_;
};

uint64_t bigEndian(const std::string &bytes, size_t at, int count)
{
    uint64_t value = 0;
    for (int i = 0; i < count && at + size_t(i) < bytes.size(); ++i)
        value = (value << 8) | uint8_t(bytes[at + size_t(i)]);
    return value;
}

uint64_t littleEndian(const std::string &bytes, size_t at, int count)
{
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | (at + size_t(i) < bytes.size() ? uint8_t(bytes[at + size_t(i)]) : 0);
    return value;
}

std::string bigEndianBytes(uint64_t value, int count)
{
    std::string bytes(size_t(count), '\0');
    for (int i = count - 1; i >= 0; --i, value >>= 8)
        bytes[size_t(i)] = char(value & 0xFF);
    return bytes;
}

std::string littleEndianBytes(uint64_t value, int count)
{
    std::string bytes(size_t(count), '\0');
    for (int i = 0; i < count; ++i, value >>= 8)
        bytes[size_t(i)] = char(value & 0xFF);
    return bytes;
}

// The headers of the formats repaired here are small; the data chunk begins within this.
constexpr size_t headerWindow = 64 * 1024;

struct Chunk {
    size_t offset; // of the chunk's header
    size_t headerSize;
};

// Walks "id size" chunks from start until id; sizes are read with sizeOf.
template <class SizeOf>
std::optional<Chunk> findChunk(const std::string &head, size_t start, size_t headerSize, const char *id, SizeOf sizeOf,
                               size_t align = 1)
{
    for (size_t at = start; at + headerSize <= head.size();) {
        if (head.compare(at, 4, id) == 0)
            return Chunk{at, headerSize};
        const uint64_t size = sizeOf(at + 4);
        if (size > head.size())
            return std::nullopt;
        at += headerSize + size + (size % align);
    }
    return std::nullopt;
}

// The audio an encoder held at a pause, encoded to follow the file's whole packets.
struct HeldPackets {
    std::vector<std::string> packets;
    int64_t totalSamples = 0; // the recording's length with them
    int sampleRate = 0;

    std::string concatenated() const
    {
        std::string bytes;
        for (const auto &packet : packets)
            bytes += packet;
        return bytes;
    }
};

void logLeftOut(const std::string &why)
{
    Log::write("The audio held at the pause is left out of the repair: %@", {why});
}

// The whole packets of a recording's file and the bytes of the last (where the codec needs them).
struct FilePackets {
    HeldAudio::Packets packets;
    std::string last;
};

// The held audio of the recording of the journal at journalPath, when it was kept at a pause for
// exactly the file's whole packets, which filePackets answers; otherwise nullopt, with the reason
// logged when there is held audio that does not fit.
std::optional<HeldPackets> heldPackets(const std::string &journalPath, HeldAudio::Codec codec,
                                       const std::function<FilePackets()> &filePackets)
{
    std::string why;
    const auto held = journalPath.empty() ? std::nullopt : HeldAudio::load(RecordingJournal::heldAudioPath(journalPath), codec, &why);
    std::optional<std::vector<std::string>> packets;
    if (held) {
        const FilePackets file = filePackets();
        packets = HeldAudio::packetsAfter(*held, file.packets, file.last, &why);
    }
    if (!why.empty())
        logLeftOut(why);
    if (!packets)
        return std::nullopt;
    return HeldPackets{std::move(*packets), held->totalSamples, held->sampleRate};
}

// Writes bytes at end, cutting the file there first; when they do not all fit (a full disk) the
// file is cut back to end, as it was, and the failure logged.
bool appendAfter(File &file, uint64_t end, const std::string &bytes)
{
    if (file.truncate(end) && file.write(end, bytes))
        return true;
    logLeftOut(FileOps::errorText(errno));
    file.truncate(end);
    return false;
}

bool repairWave(File &file, std::string *error)
{
    const std::string head = file.read(0, headerWindow);
    const auto sizeOf = [&](size_t at) { return littleEndian(head, at, 4); };
    const auto format = findChunk(head, 12, 8, "fmt ", sizeOf, 2);
    const auto data = findChunk(head, 12, 8, "data", sizeOf, 2);
    if (head.compare(0, 4, "RIFF") != 0 || !format || !data) {
        *error = "not a WAV file it can repair";
        return false;
    }
    const uint64_t blockAlign = std::max<uint64_t>(1, littleEndian(head, format->offset + 8 + 12, 2));
    const uint64_t dataStart = data->offset + 8;
    const uint64_t dataBytes = std::min<uint64_t>((file.size() - dataStart) / blockAlign * blockAlign, 0xFFFFFFFFu - dataStart);
    return file.write(data->offset + 4, littleEndianBytes(dataBytes, 4)) &&
           file.write(4, littleEndianBytes(dataStart + dataBytes - 8, 4)) && file.truncate(dataStart + dataBytes);
}

bool repairAiff(File &file, std::string *error)
{
    const std::string head = file.read(0, headerWindow);
    const auto sizeOf = [&](size_t at) { return bigEndian(head, at, 4); };
    const auto common = findChunk(head, 12, 8, "COMM", sizeOf, 2);
    const auto sound = findChunk(head, 12, 8, "SSND", sizeOf, 2);
    if (head.compare(0, 4, "FORM") != 0 || !common || !sound) {
        *error = "not an AIFF file it can repair";
        return false;
    }
    const uint64_t channels = bigEndian(head, common->offset + 8, 2);
    const uint64_t bits = bigEndian(head, common->offset + 14, 2);
    const uint64_t frameBytes = std::max<uint64_t>(1, channels * ((bits + 7) / 8));
    const uint64_t dataStart = sound->offset + 16;
    const uint64_t dataBytes = std::min<uint64_t>((file.size() - dataStart) / frameBytes * frameBytes, 0xFFFFFFF0u - dataStart);
    return file.write(common->offset + 10, bigEndianBytes(dataBytes / frameBytes, 4)) &&
           file.write(sound->offset + 4, bigEndianBytes(8 + dataBytes, 4)) &&
           file.write(4, bigEndianBytes(dataStart + dataBytes - 8, 4)) && file.truncate(dataStart + dataBytes);
}

// The packet table of a CAF file: the packet count, the valid frames, no priming, the remainder
// (the frames the last packet lacks), and each packet's size as a variable-length number.
std::string packetTable(const std::vector<uint32_t> &sizes, size_t count, uint64_t framesPerPacket, uint64_t validFrames)
{
    const uint64_t remainder = count * framesPerPacket - validFrames;
    std::string body = bigEndianBytes(count, 8) + bigEndianBytes(validFrames, 8) + std::string(4, '\0') +
                       bigEndianBytes(remainder, 4);
    for (size_t i = 0; i < count; ++i) {
        std::string number(1, char(sizes[i] & 0x7F));
        for (uint32_t rest = sizes[i] >> 7; rest; rest >>= 7)
            number.insert(number.begin(), char(0x80 | (rest & 0x7F)));
        body += number;
    }
    return "pakt" + bigEndianBytes(body.size(), 8) + body;
}

bool repairCaf(File &file, const std::string &journalPath, std::vector<uint32_t> sizes, std::string *error)
{
    const std::string head = file.read(0, headerWindow);
    const auto sizeOf = [&](size_t at) { return bigEndian(head, at, 8); };
    const auto description = findChunk(head, 8, 12, "desc", sizeOf);
    const auto data = findChunk(head, 8, 12, "data", sizeOf);
    if (head.compare(0, 4, "caff") != 0 || !description || !data) {
        *error = "not a CAF file it can repair";
        return false;
    }
    const uint64_t framesPerPacket = bigEndian(head, description->offset + 12 + 20, 4);
    const uint64_t dataStart = data->offset + 12 + 4; // after the edit count
    const uint64_t available = file.size() - std::min(file.size(), dataStart);
    // The packets that reached the file whole.
    std::vector<uint64_t> ends{0};
    for (const uint32_t size : sizes) {
        if (ends.back() + size > available)
            break;
        ends.push_back(ends.back() + size);
    }
    const HeldAudio::Packets whole{dataStart + ends.back(), uint32_t(ends.size() - 1)};
    // Every packet is whole but the last of the held audio's, which ends with the recording.
    std::optional<uint64_t> heldFrames;
    if (const auto held = heldPackets(journalPath, HeldAudio::Codec::AppleLossless, [&] { return FilePackets{whole, {}}; });
        held && appendAfter(file, whole.end, held->concatenated())) {
        sizes.resize(ends.size() - 1);
        for (const auto &packet : held->packets) {
            sizes.push_back(uint32_t(packet.size()));
            ends.push_back(ends.back() + packet.size());
        }
        heldFrames = uint64_t(held->totalSamples);
    }
    // With the table after the data; on a full disk, fewer packets so it fits in the file's space.
    for (size_t count = ends.size() - 1;; --count) {
        const bool all = count + 1 == ends.size();
        const uint64_t validFrames =
            all && heldFrames ? std::min(*heldFrames, count * framesPerPacket) : count * framesPerPacket;
        const std::string table = packetTable(sizes, count, framesPerPacket, validFrames);
        const uint64_t end = dataStart + ends[count];
        const bool fits = all || end + table.size() <= dataStart + available;
        if (fits && file.truncate(end) && file.write(data->offset + 4, bigEndianBytes(ends[count] + 4, 8)) &&
            file.write(end, table) && file.truncate(end + table.size()))
            return true;
        if (count == 0) {
            *error = "no room for the packet table: " + FileOps::errorText(errno);
            return false;
        }
    }
}

// The whole frames of a stream of self-delimiting frames from start, where the last one ends;
// *last, when asked for, is where it begins.
template <class FrameSize>
HeldAudio::Packets wholeFrames(const File &file, uint64_t start, FrameSize frameSize, uint64_t *last = nullptr)
{
    const uint64_t total = file.size();
    HeldAudio::Packets frames{start, 0};
    for (;;) {
        const std::string header = file.read(frames.end, 8);
        const uint64_t size = header.empty() ? 0 : frameSize(header);
        if (size == 0 || frames.end + size > total)
            return frames;
        if (last)
            *last = frames.end;
        frames.end += size;
        ++frames.count;
    }
}

bool cutAt(File &file, uint64_t end)
{
    return end == file.size() || file.truncate(end);
}

constexpr size_t adtsHeaderSize = 7;

uint64_t adtsFrameSize(const std::string &h)
{
    if (h.size() < 6 || uint8_t(h[0]) != 0xFF || (uint8_t(h[1]) & 0xF6) != 0xF0)
        return 0;
    return ((uint64_t(uint8_t(h[3])) & 3) << 11) | (uint64_t(uint8_t(h[4])) << 3) | (uint8_t(h[5]) >> 5);
}

// The 7-byte ADTS header of a frame of AAC-LC, mono, of payload bytes, as FFmpeg's muxer writes it
// (no checksum, a variable bit rate), at one of the rates the AAC encoder takes.
std::string adtsHeader(int sampleRate, size_t payload)
{
    static constexpr std::array<int, 13> rates{96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                               22050, 16000, 12000, 11025, 8000,  7350};
    const uint64_t index = uint64_t(std::find(rates.begin(), rates.end(), sampleRate) - rates.begin());
    const uint64_t length = payload + adtsHeaderSize;
    constexpr uint64_t profile = 1, channels = 1, fullness = 0x7FF;
    // syncword, MPEG-4, layer 0, no checksum | profile, rate, private bit, channels, four flags,
    // frame length, buffer fullness, one raw data block.
    const uint64_t bits = (uint64_t(0xFFF1) << 40) | (profile << 38) | (index << 34) | (channels << 30) |
                          (length << 13) | (fullness << 2);
    return bigEndianBytes(bits, adtsHeaderSize);
}

// Cut after the last whole frame, with the audio the encoder held at a pause after it in frames
// of their own when it was kept for exactly these frames.
bool repairAdts(File &file, const std::string &journalPath)
{
    uint64_t last = 0;
    const auto frames = wholeFrames(file, 0, adtsFrameSize, &last);
    const auto lastPacket = [&] {
        const std::string header = file.read(last, adtsHeaderSize);
        const uint64_t headerSize = header.size() > 1 && (uint8_t(header[1]) & 1) ? 7 : 9; // 9 with a checksum
        return frames.count == 0 ? std::string() : file.read(last + headerSize, frames.end - last - headerSize);
    };
    if (const auto held = heldPackets(journalPath, HeldAudio::Codec::AAC, [&] { return FilePackets{frames, lastPacket()}; })) {
        std::string bytes;
        for (const auto &packet : held->packets)
            bytes += adtsHeader(held->sampleRate, packet.size()) + packet;
        if (appendAfter(file, frames.end, bytes))
            return true;
    }
    return cutAt(file, frames.end);
}

bool repairAmr(File &file)
{
    static constexpr std::array<uint64_t, 16> frameBytes{13, 14, 16, 18, 20, 21, 27, 32, 6, 0, 0, 0, 0, 0, 0, 1};
    return cutAt(file, wholeFrames(file, 6, [](const std::string &h) { return frameBytes[(uint8_t(h[0]) >> 3) & 0x0F]; }).end);
}

// Cut after the last whole frame, with the audio the encoder held at a pause encoded after it
// when it was kept for exactly these frames (else it is left out and logged); then the tag.
bool repairMp3(File &file, const std::string &journalPath, std::string *reason)
{
    std::optional<int64_t> totalSamples;
    const auto frames = Mp3InfoTag::wholeFrames(file.descriptor());
    // An empty file was paused before LAME wrote its first frame.
    if (frames || file.size() == 0) {
        const HeldAudio::Packets whole = frames ? HeldAudio::Packets{frames->end, frames->audioFrames} : HeldAudio::Packets{};
        const auto held = heldPackets(journalPath, HeldAudio::Codec::MP3, [&] { return FilePackets{whole, {}}; });
        if (held && appendAfter(file, whole.end, held->concatenated()))
            totalSamples = held->totalSamples;
    }
    return Mp3InfoTag::repair(file.descriptor(), reason, totalSamples);
}

// Where a journal's recording is now: at its path, or moved within Documents (same inode).
std::string locate(const RecordingJournal::Entry &entry)
{
    const auto matches = [&](const std::string &path) {
        struct stat info {};
        return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_dev == entry.device &&
               info.st_ino == entry.inode;
    };
    if (matches(entry.path))
        return entry.path;
    std::vector<std::string> folders{Paths::documents()};
    while (!folders.empty()) {
        const std::string folder = folders.back();
        folders.pop_back();
        for (const auto &name : FileOps::listDirectory(folder)) {
            const std::string path = Paths::join(folder, name);
            struct stat info {};
            if (::lstat(path.c_str(), &info) != 0)
                continue;
            if (S_ISDIR(info.st_mode))
                folders.push_back(path);
            else if (matches(path))
                return path;
        }
    }
    return {};
}

// The audio packets of a fragmented M4A or MP4 and its size, where its last fragment ends.
FilePackets fragmentPackets(const std::string &path)
{
    std::string error;
    FilePackets packets{{FileOps::fileSize(path).value_or(0), 0}, {}};
    MediaInput::Context input = MediaInput::open(path, &error);
    const int index = input ? MediaInput::bestAudioStream(input.get()) : -1;
    AVPacket *packet = index >= 0 ? av_packet_alloc() : nullptr;
    while (packet && av_read_frame(input.get(), packet) >= 0) {
        if (packet->stream_index == index && !(packet->flags & AV_PKT_FLAG_CORRUPT)) {
            ++packets.packets.count;
            packets.last.assign(reinterpret_cast<const char *>(packet->data), size_t(packet->size));
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return packets;
}

struct OutputContext {
    AVFormatContext *context = nullptr;
    ~OutputContext()
    {
        if (!context)
            return;
        if (context->pb)
            avio_closep(&context->pb);
        avformat_free_context(context);
    }
};

} // namespace

bool RecordingRepair::repair(const RecordingJournal::Entry &entry, std::string *error)
{
    using Container = MediaFormats::Container;
    const MediaFormats::ContainerFormat *format = MediaFormats::withExtension(lowercased(Paths::extension(entry.path)));
    if (!format) {
        *error = "Could not repair " + entry.path + ": no recording is written in this format";
        return false;
    }
    if (format->container == Container::M4A || format->container == Container::MPEG4) {
        const auto held = heldPackets(entry.journalPath, HeldAudio::Codec::AAC, [&] { return fragmentPackets(entry.path); });
        return held ? defragment(entry.path, format->container, held->totalSamples, error, held->packets)
                    : defragment(entry.path, format->container, -1, error);
    }
    File file(entry.path);
    if (!file.isOpen()) {
        *error = "Could not open " + entry.path + ": " + FileOps::errorText(errno);
        return false;
    }
    std::string reason;
    const bool repaired = [&] {
        switch (format->container) {
        case Container::WAVE: return repairWave(file, &reason);
        case Container::AIFF: return repairAiff(file, &reason);
        case Container::CAF: return repairCaf(file, entry.journalPath, entry.packetSizes, &reason);
        case Container::ADTS: return repairAdts(file, entry.journalPath);
        case Container::AMR: return repairAmr(file);
        case Container::MP3: return repairMp3(file, entry.journalPath, &reason);
        case Container::M4A:
        case Container::MPEG4:
        case Container::QuickTime: break;
        }
        reason = "no recording is written in this format";
        return false;
    }();
    if (!repaired)
        *error = "Could not repair " + entry.path + (reason.empty() ? "" : ": " + reason);
    return repaired;
}

bool RecordingRepair::defragment(const std::string &path, MediaFormats::Container container, int64_t totalSamples, std::string *error,
                                  const std::vector<std::string> &appended)
{
    const auto fail = [&](const std::string &what, int averror = 0) {
        *error = "Could not rewrite " + path + ": " + what + (averror ? " (" + MediaInput::errorText(averror) + ")" : "");
        return false;
    };
    MediaInput::Context input = MediaInput::open(path, error);
    if (!input)
        return fail("unreadable");
    const int index = MediaInput::bestAudioStream(input.get());
    if (index < 0)
        return fail("no audio");
    const AVStream *from = input->streams[index];
    const std::string temporary = Paths::join(Paths::deletingLastComponent(path), "." + Paths::lastComponent(path) + ".part");
    OutputContext output;
    // The context is named after the final file, whose extension the muxer checks.
    int status = avformat_alloc_output_context2(&output.context, nullptr, MediaFormats::get(container).muxer, path.c_str());
    AVStream *to = status >= 0 ? avformat_new_stream(output.context, nullptr) : nullptr;
    if (!to)
        return fail("no output", status);
    if ((status = avcodec_parameters_copy(to->codecpar, from->codecpar)) < 0)
        return fail("no output", status);
    to->codecpar->codec_tag = 0;
    to->time_base = from->time_base;
    if ((status = avio_open(&output.context->pb, ("file:" + temporary).c_str(), AVIO_FLAG_WRITE)) < 0 ||
        (status = avformat_write_header(output.context, nullptr)) < 0) {
        ::unlink(temporary.c_str());
        return fail("cannot begin the file", status);
    }
    const AVRational samples{1, from->codecpar->sample_rate};
    const int64_t priming = av_rescale_q(aacPriming, samples, from->time_base);
    AVPacket *packet = av_packet_alloc();
    AVPacket *held = av_packet_alloc();
    int64_t start = -priming;
    bool holding = false;
    // Each packet is written once the next is read, so the last one's length can be set.
    const int64_t frameLength = av_rescale_q(std::max(1, from->codecpar->frame_size), samples, from->time_base);
    const auto writeHeld = [&](bool last) {
        if (held->duration <= 0)
            held->duration = frameLength;
        held->pts = held->dts = start;
        if (last && totalSamples >= 0)
            held->duration = std::max<int64_t>(1, av_rescale_q(totalSamples, samples, from->time_base) - start);
        start += held->duration;
        held->stream_index = 0;
        held->pos = -1;
        return av_write_frame(output.context, held);
    };
    // The packet read or appended becomes the one held; the one held before is written.
    const auto take = [&](AVPacket *next) {
        if (holding && held->duration <= 0 && held->dts != AV_NOPTS_VALUE && next->dts != AV_NOPTS_VALUE)
            held->duration = next->dts - held->dts;
        if (holding)
            status = writeHeld(false);
        av_packet_unref(held);
        av_packet_move_ref(held, next);
        holding = true;
    };
    while (status >= 0 && av_read_frame(input.get(), packet) >= 0) {
        if (packet->stream_index == index && !(packet->flags & AV_PKT_FLAG_CORRUPT))
            take(packet);
        av_packet_unref(packet);
    }
    for (const auto &bytes : appended) {
        if (status < 0 || (status = av_new_packet(packet, int(bytes.size()))) < 0)
            break;
        std::memcpy(packet->data, bytes.data(), bytes.size());
        packet->duration = frameLength;
        packet->flags |= AV_PKT_FLAG_KEY;
        take(packet);
    }
    if (status >= 0 && holding)
        status = writeHeld(true);
    av_packet_free(&packet);
    av_packet_free(&held);
    if (status >= 0)
        status = av_write_trailer(output.context);
    if (status >= 0)
        status = avio_closep(&output.context->pb);
    if (status < 0) {
        ::unlink(temporary.c_str());
        return fail("cannot write", status);
    }
    if (const int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    if (FileOps::replace(temporary, path) != 0) {
        ::unlink(temporary.c_str());
        return fail("cannot replace: " + FileOps::errorText(errno));
    }
    return true;
}

int RecordingRepair::repairIncomplete()
{
    int repaired = 0;
    for (const auto &entry : RecordingJournal::pending()) {
        const std::string path = entry.path.empty() ? std::string() : locate(entry);
        if (path.empty()) {
            RecordingJournal::discard(entry.journalPath);
            continue;
        }
        RecordingJournal::Entry found = entry;
        found.path = path;
        std::string error;
        if (repair(found, &error)) {
            Log::write("Repaired the recording %@, which was cut short", {path});
            RecordingJournal::discard(entry.journalPath);
            ++repaired;
        } else {
            Log::write("%@", {error});
        }
    }
    return repaired;
}
