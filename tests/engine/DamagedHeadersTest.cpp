// Files whose header claims more audio than they hold (CAF, AIFF, WAV) play, measure, read and
// convert only the audio they really hold.
#include "common/Helper.h"
#include "engine/ApplePlayer.h"
#include "engine/AudioToMp3.h"
#include "platform/core/FileOps.h"
#include "platform/media/AssetReader.h"
#include "platform/media/AudioFileDecoder.h"
#include "platform/media/AudioFileWriter.h"
#include "platform/media/AudioPlayer.h"
#include "platform/media/ExactDuration.h"
#include "platform/media/RecordingJournal.h"
#include "tests/support/TestSupport.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <unistd.h>

namespace {

constexpr int kRate = 44100;

// A CAF file's bytes with its chunks found, to damage one field at a time.
class CafBytes {
public:
    explicit CafBytes(std::string bytes) : bytes_(std::move(bytes)) {}

    struct Chunk {
        size_t offset; // of the chunk's type
        int64_t size;  // of its body
        size_t body() const { return offset + 12; }
    };

    std::map<std::string, Chunk> chunks() const
    {
        std::map<std::string, Chunk> found;
        for (size_t at = 8; at + 12 <= bytes_.size();) {
            const Chunk chunk{at, int64_t(get(at + 4, 8))};
            found[bytes_.substr(at, 4)] = chunk;
            if (chunk.size < 0)
                break;
            at = chunk.body() + size_t(chunk.size);
        }
        return found;
    }
    Chunk chunk(const std::string &type) const { return chunks().at(type); }

    uint64_t get(size_t at, int width) const
    {
        uint64_t value = 0;
        for (int i = 0; i < width; ++i)
            value = value << 8 | uint8_t(bytes_[at + size_t(i)]);
        return value;
    }
    void set(size_t at, int width, uint64_t value)
    {
        for (int i = width - 1; i >= 0; --i, value >>= 8)
            bytes_[at + size_t(i)] = char(value & 0xFF);
    }

    // The packet sizes the packet table lists.
    std::vector<uint64_t> packetSizes() const
    {
        const Chunk table = chunk("pakt");
        std::vector<uint64_t> sizes(get(table.body(), 8));
        size_t at = table.body() + 24;
        for (auto &size : sizes)
            do
                size = size << 7 | (uint8_t(bytes_[at]) & 0x7F);
            while (uint8_t(bytes_[at++]) & 0x80);
        return sizes;
    }

    // The packet table moved before the audio data (the layout of files made on the phone
    // platform), so a file cut short keeps its table.
    void moveTableBeforeData()
    {
        const Chunk table = chunk("pakt");
        const Chunk data = chunk("data");
        const std::string moved = bytes_.substr(table.offset, 12 + size_t(table.size));
        bytes_.erase(table.offset, moved.size());
        bytes_.insert(data.offset, moved);
    }

    std::string &bytes() { return bytes_; }

private:
    std::string bytes_;
};

struct Fault {
    const char *name;
    std::function<void(CafBytes &)> damage;
    bool lossless;        // ALAC (4096 frames a packet) rather than 16-bit PCM
    int64_t framesLeft;   // the real audio the damaged file still holds; -1: it cannot be read
};

// Three seconds of a tone, and what is left of it in the damaged file.
const std::vector<Fault> &faults()
{
    static const std::vector<Fault> table{
        {"intact", [](CafBytes &) {}, true, 132300},
        {"table before the data", [](CafBytes &caf) { caf.moveTableBeforeData(); }, true, 132300},
        // Claims 18 days: the decoder still makes 4096 frames of each packet.
        {"frames per packet", [](CafBytes &caf) { caf.set(caf.chunk("desc").body() + 20, 4, 0x7FFFFFFF); }, true, 132300},
        {"frames per packet, two bytes", [](CafBytes &caf) { caf.set(caf.chunk("desc").body() + 20, 4, 0x00FFFF00); }, true,
         132300},
        {"PCM frames per packet", [](CafBytes &caf) { caf.set(caf.chunk("desc").body() + 20, 4, 0x00FFFF00); }, false, 132300},
        {"valid frames", [](CafBytes &caf) { caf.set(caf.chunk("pakt").body() + 8, 8, 100'000'000'000); }, true, 132300},
        {"data size beyond the file",
         [](CafBytes &caf) {
             caf.moveTableBeforeData();
             caf.set(caf.chunk("data").offset + 4, 8, 1'000'000'000);
         },
         true, 132300},
        {"cut inside the 21st packet",
         [](CafBytes &caf) {
             const auto sizes = caf.packetSizes();
             caf.moveTableBeforeData();
             uint64_t end = caf.chunk("data").body() + 4;
             for (int i = 0; i < 20; ++i)
                 end += sizes[size_t(i)];
             caf.bytes().resize(end + sizes[20] / 2);
         },
         true, 20 * 4096},
        // The table is read past its chunk into the end of the file.
        {"packet count", [](CafBytes &caf) { caf.set(caf.chunk("pakt").body(), 8, 1'000'000); }, true, -1},
        {"PCM data size beyond the file", [](CafBytes &caf) { caf.set(caf.chunk("data").offset + 4, 8, 1'000'000'000); },
         false, 132300},
        {"PCM cut short", [](CafBytes &caf) { caf.bytes().resize(caf.chunk("data").body() + 4 + 2 * 50000 + 1); }, false,
         50000},
    };
    return table;
}

std::vector<int16_t> decodeAll(const std::string &path, long *status)
{
    AudioFileDecoder decoder;
    std::vector<int16_t> all;
    *status = decoder.open(path, nullptr) ? 1 : -2;
    std::vector<int16_t> block(4096);
    while (*status > 0 && (*status = decoder.read(block.data(), block.size())) > 0)
        all.insert(all.end(), block.begin(), block.begin() + *status);
    return all;
}

// The decoded length of an MP3 file, by the ffmpeg command line.
double mp3Seconds(const std::string &path)
{
    const test::TempDir dir;
    const std::string pcm = dir.file("decoded.raw");
    if (!test::run({"ffmpeg", "-nostdin", "-v", "error", "-xerror", "-i", path, "-f", "s16le", "-ac", "1", pcm}))
        return -1;
    return double(FileOps::fileSize(pcm).value_or(0)) / 2 / kRate;
}

constexpr int64_t kFrames = 3 * kRate;

// Sets a field of width bytes at offset, big- or little-endian.
void setField(std::string &bytes, size_t at, int width, uint64_t value, bool bigEndian)
{
    for (int i = 0; i < width; ++i, value >>= 8)
        bytes[at + size_t(bigEndian ? width - 1 - i : i)] = char(value & 0xFF);
}

// The offset of a chunk's identifier within a RIFF or IFF file.
size_t chunkAt(const std::string &bytes, const char *id)
{
    const size_t at = bytes.find(id, 12);
    EXPECT_NE(at, std::string::npos) << id;
    return at;
}

struct Damage {
    const char *name;
    const char *extension;
    std::function<void(std::string &)> damage;
    int64_t framesLeft; // the real audio the damaged file still holds
};

const std::vector<Damage> &damages()
{
    static const std::vector<Damage> table{
        {"AIFF intact", "aiff", [](std::string &) {}, kFrames},
        // One flipped byte of numSampleFrames (offset 22 of a plain AIFF) claims hours.
        {"AIFF sample frames, one byte", "aiff", [](std::string &b) { b[chunkAt(b, "COMM") + 10] = '\x1a'; }, kFrames},
        {"AIFF sample frames", "aiff", [](std::string &b) { setField(b, chunkAt(b, "COMM") + 10, 4, 0x7FFFFFFF, true); },
         kFrames},
        {"AIFF sound data beyond the file", "aiff",
         [](std::string &b) { setField(b, chunkAt(b, "SSND") + 4, 4, 0x7FFFFFF0, true); }, kFrames},
        {"AIFF cut short", "aiff",
         [](std::string &b) {
             b.resize(chunkAt(b, "SSND") + 16 + 2 * 50000 + 1);
             setField(b, chunkAt(b, "COMM") + 10, 4, 0x00FFFFFF, true);
         },
         50000},
        {"WAV intact", "wav", [](std::string &) {}, kFrames},
        {"WAV data beyond the file", "wav", [](std::string &b) { setField(b, chunkAt(b, "data") + 4, 4, 0x7FFFFFF0, false); },
         kFrames},
        {"WAV cut short", "wav", [](std::string &b) { b.resize(chunkAt(b, "data") + 8 + 2 * 50000 + 1); }, 50000},
    };
    return table;
}

int64_t framesReadByTheAssetReader(const std::string &path)
{
    AssetReader reader(Asset::withPath(path), kRate);
    int64_t frames = 0;
    if (reader.startReading())
        while (auto buffer = reader.copyNextSampleBuffer())
            frames += int64_t(buffer->samples.size());
    return frames;
}

// A real encode whose container states more audio than the file holds, made at path.
struct Lie {
    const char *name;
    const char *extension;
    std::function<void(const std::string &path)> make;
    int packetSamples; // the codec's samples in one packet
};

// A file's stated length made to lie: the file at path, rewritten by damage.
void rewrite(const std::string &path, const std::function<void(std::string &)> &damage)
{
    std::string bytes = FileOps::readFile(path).value();
    damage(bytes);
    test::writeFile(path, bytes);
}

const std::vector<Lie> &lies()
{
    static const std::vector<Lie> table{
        // Recorded by the app's own writer, then the description's frames per packet damaged
        // (4096 written): its 32 packets claim 12,000 s.
        {"app-made Apple Lossless CAF claiming 0x00FFFF00 frames per packet", "caf",
         [](const std::string &path) {
             RecordingJournal journal;
             AudioFileWriter writer;
             writer.setJournal(&journal);
             ASSERT_TRUE(writer.open(path, AudioFileWriter::Type::CAF, kRate));
             const auto tone = test::tone(523, kRate, 1, size_t(2.9 * kRate));
             ASSERT_TRUE(writer.write(tone.data(), tone.size()));
             ASSERT_TRUE(writer.close());
             CafBytes caf(FileOps::readFile(path).value());
             caf.set(caf.chunk("desc").body() + 20, 4, 0x00FFFF00);
             test::writeFile(path, caf.bytes());
         },
         4096},
        // STREAMINFO states 30 s; the file ends 12 s in, inside a frame.
        {"FLAC cut short", "flac",
         [](const std::string &path) {
             ASSERT_TRUE(test::makeMedia("sine=frequency=523:duration=30", {"-ac", "1", "-ar", "44100", "-c:a", "flac"}, path));
             rewrite(path, [](std::string &bytes) { bytes.resize(bytes.size() * 2 / 5); });
         },
         4608},
        // The sample table before the audio lists 5 s; the file holds about half of them.
        {"M4A with its index first, cut in half", "m4a",
         [](const std::string &path) {
             ASSERT_TRUE(test::makeMedia("sine=frequency=523:duration=5",
                                         {"-ac", "1", "-ar", "44100", "-c:a", "aac", "-movflags", "+faststart"}, path));
             rewrite(path, [](std::string &bytes) { bytes.resize(bytes.size() / 2); });
         },
         1024},
    };
    return table;
}

// The seconds of audio the ffmpeg command line decodes from a file.
double decodedSeconds(const std::string &path)
{
    return double(test::output({"ffmpeg", "-nostdin", "-v", "quiet", "-i", path, "-f", "s16le", "-ac", "1", "-ar", "44100", "-"})
                      .size()) /
           2 / kRate;
}

} // namespace

// A container whose stated length is more than its file holds (a damaged frames-per-packet
// field, a file cut short behind a header or an index that states the whole) is listed, plays
// and converts as long as the audio that decodes, to within a packet; conversions end with the
// real audio, without silence after it.
TEST(LyingContainers, ListPlayAndConvertAsLongAsWhatDecodes)
{
    test::TempDir dir;
    for (const auto &lie : lies()) {
        SCOPED_TRACE(lie.name);
        const std::string path = dir.file(std::string("lie.") + lie.extension);
        lie.make(path);
        const double decoded = decodedSeconds(path);
        const double packet = double(lie.packetSamples) / kRate;
        ASSERT_GT(decoded, 1.0);
        EXPECT_NEAR(Helper::shared().realDurationWithAudioUrl(path), decoded, packet) << "listed";
        auto player = std::make_shared<ApplePlayer>();
        player->initWithPath(path);
        EXPECT_NEAR(player->duration(), decoded, packet) << "played";

        auto job = std::make_shared<AudioToMp3>();
        job->convertWithUrl(path);
        ASSERT_TRUE(test::runLoopUntil([&] { return job->finished(); }, std::chrono::seconds(60)));
        ASSERT_FALSE(job->error()) << job->failureReason();
        EXPECT_NEAR(mp3Seconds(job->audioURL()), decoded, packet) << "converted";
        job->clearFiles();
    }
}

// The lying files with bytes changed at random, or cut at a random point, go through the exact
// duration, the player's open and the asset reader without a fault (run under the address and
// undefined-behaviour sanitizers for many rounds: VOICEREC_FUZZ_ROUNDS per file, seeded by
// VOICEREC_FUZZ_SEED).
TEST(LyingContainers, ChangedBytesAreReadSafely)
{
    const auto setting = [](const char *name, long fallback) {
        const char *value = std::getenv(name);
        return value ? std::strtol(value, nullptr, 10) : fallback;
    };
    const long rounds = setting("VOICEREC_FUZZ_ROUNDS", 3);
    std::mt19937 random(uint32_t(setting("VOICEREC_FUZZ_SEED", 1)));
    test::TempDir dir;
    for (const auto &lie : lies()) {
        SCOPED_TRACE(lie.name);
        const std::string original = dir.file(std::string("lie.") + lie.extension);
        lie.make(original);
        const std::string bytes = FileOps::readFile(original).value();
        for (long round = 0; round < rounds; ++round) {
            std::string changed = bytes;
            const auto at = [&](size_t size) { return std::uniform_int_distribution<size_t>(0, size - 1)(random); };
            if (random() % 4 == 0) {
                changed.resize(at(changed.size()));
            } else {
                // Most changes in the header and index, where the lengths are stated.
                const size_t span = random() % 2 ? std::min<size_t>(changed.size(), 4096) : changed.size();
                for (unsigned count = 1 + random() % 8; count > 0; --count)
                    changed[at(span)] = char(random());
            }
            const std::string path = dir.file("changed-" + std::to_string(round) + "." + lie.extension);
            test::writeFile(path, changed);
            const double seconds = ExactDuration::measure(path);
            EXPECT_TRUE(std::isfinite(seconds) && seconds >= 0) << round;
            if (const auto player = AudioPlayer::open(path)) {
                EXPECT_TRUE(std::isfinite(player->duration())) << round;
            }
            framesReadByTheAssetReader(path);
            ::unlink(path.c_str());
        }
    }
}

// A CAF file whose header or packet table states more audio than the file holds plays, measures
// and converts only the audio it really holds: no silence or noise after it, no reads past its
// end, and a clear refusal where the table itself cannot be read.
TEST(DamagedCaf, LengthsStopAtTheRealAudio)
{
    test::TempDir dir;
    for (const bool lossless : {true, false}) {
        const std::string source = dir.file(lossless ? "alac.caf" : "pcm.caf");
        ASSERT_TRUE(test::makeMedia("sine=frequency=523:duration=3", {"-ac", "1", "-ar", "44100", "-c:a", lossless ? "alac" : "pcm_s16le"},
                                    source));
    }
    long status;
    const auto reference = decodeAll(dir.file("alac.caf"), &status);
    ASSERT_EQ(reference.size(), 132300u);
    for (const auto &fault : faults()) {
        SCOPED_TRACE(fault.name);
        CafBytes caf(FileOps::readFile(dir.file(fault.lossless ? "alac.caf" : "pcm.caf")).value());
        fault.damage(caf);
        const std::string path = dir.file("damaged.caf");
        test::writeFile(path, caf.bytes());

        const double seconds = fault.framesLeft < 0 ? 0 : double(fault.framesLeft) / kRate;
        EXPECT_DOUBLE_EQ(ExactDuration::measure(path), seconds);
        const auto player = AudioPlayer::open(path);
        EXPECT_EQ(player != nullptr, fault.framesLeft >= 0);
        if (player) {
            EXPECT_DOUBLE_EQ(player->duration(), seconds);
        }

        const auto decoded = decodeAll(path, &status);
        if (fault.framesLeft < 0) {
            EXPECT_EQ(status, -2);
        } else {
            EXPECT_EQ(status, 0) << "the audio ends without an error";
            ASSERT_EQ(decoded.size(), size_t(fault.framesLeft));
            EXPECT_TRUE(std::equal(reference.begin(), reference.begin() + fault.framesLeft, decoded.begin()));
        }

        auto job = std::make_shared<AudioToMp3>();
        job->convertWithUrl(path);
        ASSERT_TRUE(test::runLoopUntil([&] { return job->finished(); }, std::chrono::seconds(60)));
        EXPECT_EQ(job->error(), fault.framesLeft < 0);
        if (fault.framesLeft >= 0) {
            EXPECT_NEAR(mp3Seconds(job->audioURL()), seconds, 0.002);
        }
        job->clearFiles();
    }
}

// AIFF and WAV files whose header claims more audio than they hold.
TEST(DamagedPcmHeaders, EveryReadingPathStopsAtTheRealAudio)
{
    test::TempDir dir;
    for (const char *extension : {"aiff", "wav"})
        ASSERT_TRUE(test::makeMedia("sine=frequency=523:duration=3", {"-ac", "1", "-ar", "44100"},
                                    dir.file(std::string("tone.") + extension)));
    for (const auto &damage : damages()) {
        SCOPED_TRACE(damage.name);
        std::string bytes = FileOps::readFile(dir.file(std::string("tone.") + damage.extension)).value();
        damage.damage(bytes);
        const std::string path = dir.file(std::string("damaged.") + damage.extension);
        test::writeFile(path, bytes);
        const double seconds = double(damage.framesLeft) / kRate;

        EXPECT_DOUBLE_EQ(ExactDuration::measure(path), seconds);
        const auto player = AudioPlayer::open(path);
        ASSERT_NE(player, nullptr);
        EXPECT_DOUBLE_EQ(player->duration(), seconds);
        EXPECT_EQ(framesReadByTheAssetReader(path), damage.framesLeft);

        auto job = std::make_shared<AudioToMp3>();
        job->convertWithUrl(path);
        ASSERT_TRUE(test::runLoopUntil([&] { return job->finished(); }, std::chrono::seconds(60)));
        ASSERT_FALSE(job->error());
        EXPECT_NEAR(mp3Seconds(job->audioURL()), seconds, 0.002);
        job->clearFiles();
    }
}
