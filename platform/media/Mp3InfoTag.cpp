#include "platform/media/Mp3InfoTag.h"

#include "platform/core/FileOps.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct FrameHeader {
    uint32_t length; // bytes, header included
    int kbps;
    uint32_t sideInfo; // bytes of side information after the header
    int sampleRate;
    int samplesPerFrame;
};

std::optional<FrameHeader> parseHeader(const uint8_t *h)
{
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
        return std::nullopt;
    const int version = (h[1] >> 3) & 3; // 3: MPEG 1, 2: MPEG 2, 0: MPEG 2.5
    const int layer = (h[1] >> 1) & 3;   // 1: layer III
    const int bitrateIndex = h[2] >> 4;
    const int rateIndex = (h[2] >> 2) & 3;
    if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return std::nullopt;
    static constexpr int mpeg1Kbps[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static constexpr int mpeg2Kbps[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    static constexpr int rates[] = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    const bool mono = (h[3] >> 6) == 3;
    const int rate = rates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const int kbps = (mpeg1 ? mpeg1Kbps : mpeg2Kbps)[bitrateIndex];
    const uint32_t length = uint32_t((mpeg1 ? 144 : 72) * kbps * 1000 / rate + ((h[2] >> 1) & 1));
    const uint32_t sideInfo = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    return FrameHeader{length, kbps, sideInfo, rate, mpeg1 ? 1152 : 576};
}

// CRC-16 with the polynomial x^16 + x^15 + x^2 + 1, bits reflected, as the tag's checksums use.
class Crc16 {
public:
    void update(const uint8_t *bytes, size_t count)
    {
        static const std::array<uint16_t, 256> table = [] {
            std::array<uint16_t, 256> t{};
            for (unsigned i = 0; i < 256; ++i) {
                unsigned c = i;
                for (int bit = 0; bit < 8; ++bit)
                    c = (c & 1) ? (c >> 1) ^ 0xA001 : c >> 1;
                t[i] = uint16_t(c);
            }
            return t;
        }();
        for (size_t i = 0; i < count; ++i)
            value_ = uint16_t((value_ >> 8) ^ table[(value_ ^ bytes[i]) & 0xFF]);
    }
    uint16_t value() const { return value_; }

private:
    uint16_t value_ = 0;
};

// The encoder's seek table: the running sum of frame bit rates, sampled into at most 400
// entries that halve whenever they fill, then read at each hundredth of the frames.
class SeekTable {
public:
    void add(int kbps)
    {
        sum_ += kbps;
        if (++seen_ < want_)
            return;
        if (pos_ < int(bag_.size())) {
            bag_[size_t(pos_++)] = sum_;
            seen_ = 0;
        }
        if (pos_ == int(bag_.size())) {
            for (size_t i = 1; i < bag_.size(); i += 2)
                bag_[i / 2] = bag_[i];
            want_ *= 2;
            pos_ /= 2;
        }
    }
    std::array<uint8_t, 100> entries() const
    {
        std::array<uint8_t, 100> toc{};
        if (pos_ <= 0)
            return toc;
        for (int i = 1; i < 100; ++i) {
            const float j = float(i) / 100.0f;
            const int index = std::min(int(std::floor(j * float(pos_))), pos_ - 1);
            const float act = float(bag_[size_t(index)]);
            const float sum = float(sum_);
            toc[size_t(i)] = uint8_t(std::min(255, int(256.0 * act / sum)));
        }
        return toc;
    }

private:
    std::array<int, 400> bag_{};
    int want_ = 1;
    int seen_ = 0;
    int pos_ = 0;
    int sum_ = 0;
};

void putBigEndian(uint8_t *at, uint32_t value, int width)
{
    for (int i = width - 1; i >= 0; --i, value >>= 8)
        at[i] = uint8_t(value & 0xFF);
}

// The padding beside the encoder's delay (the two 12-bit fields at `at`): the samples the last
// frame holds after the audio, from the frames' samples less the delay and the audio's.
void putPadding(uint8_t *at, int64_t samplesAfterDelay)
{
    const int delay = at[0] << 4 | at[1] >> 4;
    const int64_t padding = samplesAfterDelay - delay;
    if (padding < 0 || padding > 0xFFF)
        return;
    at[1] = uint8_t((at[1] & 0xF0) | padding >> 8);
    at[2] = uint8_t(padding & 0xFF);
}

// The length of an ID3v2 tag at the start, which the MP3 frames follow.
uint64_t id3Length(const uint8_t *head)
{
    if (std::memcmp(head, "ID3", 3) != 0)
        return 0;
    return 10 + (uint64_t(head[6] & 0x7F) << 21 | uint64_t(head[7] & 0x7F) << 14 | uint64_t(head[8] & 0x7F) << 7 |
                 uint64_t(head[9] & 0x7F));
}

uint64_t fileSize(int fd)
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? uint64_t(info.st_size) : 0;
}

// The header of the frame at `at`, when the file holds its 4 bytes.
std::optional<FrameHeader> headerAt(int fd, uint64_t at, uint64_t size)
{
    uint8_t header[4] = {};
    return at + 4 <= size && ::pread(fd, header, 4, off_t(at)) == 4 ? parseHeader(header) : std::nullopt;
}

struct FirstFrame {
    uint64_t at; // after an ID3v2 tag
    FrameHeader header;
};

// The file's first frame, which carries the Xing tag; nullopt when the file holds no whole one.
std::optional<FirstFrame> firstFrame(int fd, uint64_t size)
{
    uint8_t head[10] = {};
    if (::pread(fd, head, sizeof head, 0) != ssize_t(sizeof head))
        return std::nullopt;
    const uint64_t at = id3Length(head);
    const auto header = headerAt(fd, at, size);
    if (!header || at + header->length > size)
        return std::nullopt;
    return FirstFrame{at, *header};
}

// Visits the whole frames from `at` on, while visit(offset, header) answers true; answers where
// the last one visited ends.
template <class Visit>
uint64_t walkWholeFrames(int fd, uint64_t at, uint64_t size, Visit visit)
{
    while (const auto next = headerAt(fd, at, size)) {
        if (at + next->length > size || !visit(at, *next))
            break;
        at += next->length;
    }
    return at;
}

// Offsets within the tag, from the Xing identifier.
constexpr size_t framesAt = 8;
constexpr size_t bytesAt = 12;
constexpr size_t tocAt = 16;
constexpr size_t lameAt = 120; // the extension, after the quality indicator
constexpr size_t delayAndPaddingAt = lameAt + 21; // 12 bits each
constexpr size_t musicLengthAt = lameAt + 28;
constexpr size_t musicCrcAt = lameAt + 32;
constexpr size_t tagCrcAt = lameAt + 34;

} // namespace

uint32_t Mp3InfoTag::frameLength(const uint8_t *h)
{
    const auto header = parseHeader(h);
    return header ? header->length : 0;
}

std::optional<Mp3InfoTag::Frames> Mp3InfoTag::wholeFrames(int fd)
{
    const uint64_t size = fileSize(fd);
    const auto first = firstFrame(fd, size);
    if (!first)
        return std::nullopt;
    Frames frames{first->at + first->header.length, 0, first->header.sampleRate, first->header.samplesPerFrame};
    frames.end = walkWholeFrames(fd, frames.end, size, [&](uint64_t, const FrameHeader &) {
        ++frames.audioFrames;
        return true;
    });
    return frames;
}

bool Mp3InfoTag::repair(int fd, std::string *reason, std::optional<int64_t> totalSamples)
{
    const auto fail = [&](const std::string &why) {
        *reason = why;
        return false;
    };
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return fail(FileOps::errorText(errno));
    const uint64_t size = uint64_t(info.st_size);
    const auto first = firstFrame(fd, size);
    if (!first)
        return fail("it does not begin with an MP3 frame");
    const uint64_t tagStart = first->at;
    const FrameHeader &tagFrame = first->header;
    std::vector<uint8_t> tag(tagFrame.length);
    if (::pread(fd, tag.data(), tag.size(), off_t(tagStart)) != ssize_t(tag.size()))
        return fail(FileOps::errorText(errno));
    const size_t xing = 4 + tagFrame.sideInfo;
    const bool hasTag = xing + tagCrcAt + 2 <= tag.size() &&
                        (std::memcmp(&tag[xing], "Xing", 4) == 0 || std::memcmp(&tag[xing], "Info", 4) == 0);
    const bool hasExtension = hasTag && std::memcmp(&tag[xing + lameAt], "LAME", 4) == 0;

    // The whole frames after the tag's, with their checksum and seek table.
    SeekTable seekTable;
    Crc16 musicCrc;
    uint32_t frames = 0;
    std::vector<uint8_t> frame;
    const uint64_t end = walkWholeFrames(fd, tagStart + tagFrame.length, size, [&](uint64_t at, const FrameHeader &header) {
        frame.resize(header.length);
        if (::pread(fd, frame.data(), frame.size(), off_t(at)) != ssize_t(frame.size()))
            return false;
        musicCrc.update(frame.data(), frame.size());
        seekTable.add(header.kbps);
        ++frames;
        return true;
    });
    if (frames == 0)
        return fail("no whole MP3 frame after its first");

    const uint32_t streamBytes = uint32_t(end - tagStart);
    if (!hasTag) {
        std::fill(tag.begin() + long(xing), tag.end(), 0);
        std::memcpy(&tag[xing], "Xing", 4);
    }
    putBigEndian(&tag[xing + 4], hasTag ? 0x0F : 0x07, 4);
    putBigEndian(&tag[xing + framesAt], frames, 4);
    putBigEndian(&tag[xing + bytesAt], streamBytes, 4);
    const auto toc = seekTable.entries();
    std::memcpy(&tag[xing + tocAt], toc.data(), toc.size());
    if (hasExtension) {
        if (totalSamples)
            putPadding(&tag[xing + delayAndPaddingAt], int64_t(frames) * tagFrame.samplesPerFrame - *totalSamples);
        putBigEndian(&tag[xing + musicLengthAt], streamBytes, 4);
        putBigEndian(&tag[xing + musicCrcAt], musicCrc.value(), 2);
        Crc16 tagCrc;
        tagCrc.update(tag.data(), xing + tagCrcAt);
        putBigEndian(&tag[xing + tagCrcAt], tagCrc.value(), 2);
    }
    if (::pwrite(fd, tag.data(), tag.size(), off_t(tagStart)) != ssize_t(tag.size()) ||
        (end < size && ::ftruncate(fd, off_t(end)) != 0) || ::fsync(fd) != 0)
        return fail(FileOps::errorText(errno));
    return true;
}
