/*
 * Saves, loads and appends the samples an MP3 encoder still held at a pause. save writes a 48-byte
 * header, with a CRC-32 over the header and samples, followed by the samples, in one atomic write.
 * load checks the magic, the length, the checksum, and that the samples end at the recorded total.
 * appendTo checks that the file's whole frames are those saved, encodes the samples with a fresh
 * encoder, drops its start-up frames, and writes the rest after the file's last whole frame.
 */
#include "platform/media/Mp3HeldAudio.h"

#include "platform/core/FileOps.h"
#include "platform/media/Mp3Settings.h"

extern "C" {
#include <libavutil/crc.h>
}

#include <cerrno>
#include <cstring>
#include <lame/lame.h>
#include <unistd.h>

namespace {

// The frames a new encoder spends on its start-up, which are dropped.
constexpr int64_t primingFrames = 2;
// The file's first eight bytes; load rejects a file that does not begin with them.
constexpr char magic[8] = {'v', 'r', 'h', 'e', 'l', 'd', '1', '\n'};

// What precedes the samples in the file (the machine's own byte order: the file never leaves it).
struct Header {
    char magic[8];
    uint32_t sampleRate;
    uint32_t samplesPerFrame;
    uint64_t frameEnd;
    uint32_t audioFrames;
    uint32_t checksum; // CRC-32 of the header (with 0 here) and the samples
    int64_t totalSamples;
    uint64_t sampleCount;
};
// The fields sit without padding, so the bytes written and read are the same 48.
static_assert(sizeof(Header) == 48);

uint32_t checksum(Header header, const int16_t *samples, size_t count)
{
    // Zeroing the field makes save, before it is set, and load, with it set, compute over the same
    // bytes.
    header.checksum = 0;
    const AVCRC *table = av_crc_get_table(AV_CRC_32_IEEE);
    const uint32_t crc = av_crc(table, 0, reinterpret_cast<const uint8_t *>(&header), sizeof header);
    return av_crc(table, crc, reinterpret_cast<const uint8_t *>(samples), count * sizeof(int16_t));
}

// The frames a new encoder makes of the held samples, after the frames of its start-up.
std::optional<std::string> encodeAppended(const Mp3HeldAudio::Held &held, std::string *reason)
{
    // Null for a sample rate the encoder does not take.
    lame_global_flags *lame = Mp3Settings::newEncoder(held.sampleRate, Mp3Settings::Stream::appended);
    if (!lame) {
        *reason = "the MP3 encoder does not take a sample rate of " + std::to_string(held.sampleRate);
        return std::nullopt;
    }
    const int count = int(held.samples.size());
    // LAME's bound for one call, 1.25 bytes a sample and 7200, and as much for the flush.
    std::vector<unsigned char> out(size_t(count) * 5 / 4 + 2 * 7200);
    // The same buffer is passed as both the left and the right input.
    const int bytes = lame_encode_buffer(lame, held.samples.data(), held.samples.data(), count, out.data(), int(out.size()));
    // A failed encode skips the flush, and its negative code reaches the check below.
    const int flushed = bytes < 0 ? bytes : lame_encode_flush(lame, out.data() + bytes, int(out.size()) - bytes);
    lame_close(lame);
    if (flushed < 0) {
        *reason = "the MP3 encoder failed (" + std::to_string(flushed) + ")";
        return std::nullopt;
    }
    const std::string stream(out.begin(), out.begin() + bytes + flushed);
    size_t start = 0;
    size_t at = 0;
    // Walks the encoded frames; after the second one (frame index 1), start marks where the
    // start-up frames end.
    for (int64_t frame = 0; at + 4 <= stream.size(); ++frame) {
        const uint32_t length = Mp3InfoTag::frameLength(reinterpret_cast<const uint8_t *>(stream.data() + at));
        if (length == 0)
            break;
        at += length;
        if (frame + 1 == primingFrames)
            start = at;
    }
    // The output must be whole frames to its last byte. start stays 0 when fewer than two frames
    // were read.
    if (at != stream.size() || start == 0) {
        *reason = "the MP3 encoder made no whole frames of it";
        return std::nullopt;
    }
    return stream.substr(start);
}

} // namespace

int64_t Mp3HeldAudio::firstSample(const Mp3InfoTag::Frames &frames)
{
    // With 10 audio frames of 1152 samples: (10 − 2) × 1152 = 9216. With one frame the result is
    // −1152, before the recording's start.
    return (int64_t(frames.audioFrames) - primingFrames) * frames.samplesPerFrame;
}

bool Mp3HeldAudio::save(const std::string &path, const Held &held, std::string *reason)
{
    Header header{};
    std::memcpy(header.magic, magic, sizeof magic);
    header.sampleRate = uint32_t(held.sampleRate);
    header.samplesPerFrame = uint32_t(held.frames.samplesPerFrame);
    header.frameEnd = held.frames.end;
    header.audioFrames = held.frames.audioFrames;
    header.totalSamples = held.totalSamples;
    header.sampleCount = held.samples.size();
    // Computed last, over every other field already set.
    header.checksum = checksum(header, held.samples.data(), held.samples.size());
    std::string content(reinterpret_cast<const char *>(&header), sizeof header);
    content.append(reinterpret_cast<const char *>(held.samples.data()), held.samples.size() * sizeof(int16_t));
    if (const int error = FileOps::writeAtomically(path, content)) {
        *reason = FileOps::errorText(error);
        return false;
    }
    return true;
}

std::optional<Mp3HeldAudio::Held> Mp3HeldAudio::load(const std::string &path, std::string *reason)
{
    const auto fail = [&](const char *why) -> std::optional<Held> {
        *reason = why;
        return std::nullopt;
    };
    const auto content = FileOps::readFile(path);
    // Answered with an empty reason, which the header's contract gives for a file that is not
    // there.
    if (!content)
        return fail("");
    Header header{};
    if (content->size() < sizeof header)
        return fail("it is cut short");
    std::memcpy(&header, content->data(), sizeof header);
    if (std::memcmp(header.magic, magic, sizeof magic) != 0)
        return fail("it is not a file of held audio");
    // The count must match the bytes after the header exactly, with no odd byte left over; this is
    // checked before anything is allocated.
    if (header.sampleCount != (content->size() - sizeof header) / sizeof(int16_t) ||
        (content->size() - sizeof header) % sizeof(int16_t) != 0)
        return fail("it is cut short");
    Held held;
    held.samples.resize(header.sampleCount);
    std::memcpy(held.samples.data(), content->data() + sizeof header, header.sampleCount * sizeof(int16_t));
    if (checksum(header, held.samples.data(), held.samples.size()) != header.checksum)
        return fail("it is damaged");
    held.sampleRate = int(header.sampleRate);
    held.frames = Mp3InfoTag::Frames{header.frameEnd, header.audioFrames, held.sampleRate, int(header.samplesPerFrame)};
    held.totalSamples = header.totalSamples;
    // With totalSamples 10000 and a first sample of 9216, exactly 784 samples must be stored.
    if (held.totalSamples - firstSample(held.frames) != int64_t(held.samples.size()))
        return fail("its samples do not end where the recording's did");
    return held;
}

std::optional<int64_t> Mp3HeldAudio::appendTo(int fd, const Held &held, std::string *reason)
{
    const auto frames = Mp3InfoTag::wholeFrames(fd);
    // Any difference from the frames at save time means the file changed since, and the appended
    // frames would not continue its own.
    if (!frames || frames->end != held.frames.end || frames->audioFrames != held.frames.audioFrames ||
        frames->sampleRate != held.sampleRate || frames->samplesPerFrame != held.frames.samplesPerFrame) {
        *reason = "it was saved for other frames than the file has";
        return std::nullopt;
    }
    const auto appended = encodeAppended(held, reason);
    if (!appended)
        return std::nullopt;
    // Truncating first drops any partial frame after the last whole one, then the new frames are
    // written at that offset.
    if (::ftruncate(fd, off_t(frames->end)) != 0 ||
        ::pwrite(fd, appended->data(), appended->size(), off_t(frames->end)) != ssize_t(appended->size())) {
        *reason = FileOps::errorText(errno);
        // What did not fit goes; the whole frames the file had stay.
        ::ftruncate(fd, off_t(frames->end));
        return std::nullopt;
    }
    // The appended frames carry the held samples up to totalSamples, so that total is the audio's
    // whole length.
    return held.totalSamples;
}
