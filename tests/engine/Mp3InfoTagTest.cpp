// An MP3 recording cut short (a crash, a full disk) gets, at its repair, the tag its encoder
// writes at a normal end.
#include "engine/Mp3Encoder.h"
#include "platform/core/FileOps.h"
#include "platform/media/ExactDuration.h"
#include "platform/media/RecordingRepair.h"
#include "tests/support/TestSupport.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

constexpr int kRate = 44100;
// Where the tag lies in the first frame of a mono MPEG-1 file: after the header and 17 bytes of
// side information.
constexpr size_t kXing = 4 + 17;

// speech-like audio: a tone whose loudness changes, so the frames' bit rates vary.
std::vector<int16_t> varyingTone(size_t frames)
{
    std::vector<int16_t> samples = test::tone(440, kRate, 1, frames);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(samples[i] * ((i / 22050) % 2 ? 1.0 : 0.05));
    return samples;
}

std::string encode(const std::string &path, const std::vector<int16_t> &samples)
{
    Mp3Encoder mp3(88200);
    EXPECT_TRUE(mp3.open(path, kRate));
    EXPECT_TRUE(mp3.write(samples.data(), samples.size()));
    EXPECT_TRUE(mp3.close());
    return FileOps::readFile(path).value_or("");
}

RecordingJournal::Entry entryFor(const std::string &path)
{
    RecordingJournal::Entry entry;
    entry.path = path;
    return entry;
}

struct Cut {
    const char *name;
    std::function<void(std::string &)> damage;
};

} // namespace

// The counts, the seek table, the music length and both checksums come out byte for byte as the
// encoder wrote them; a partly written last frame goes.
TEST(Mp3InfoTag, RepairWritesTheTagTheEncoderWritesAtItsEnd)
{
    test::TempDir dir;
    const std::string whole = encode(dir.file("whole.mp3"), varyingTone(size_t(4.6 * kRate)));
    ASSERT_GT(whole.size(), 2000u);
    const std::vector<Cut> cuts{
        {"the tag of the first frames", [](std::string &b) { b.replace(kXing + 8, 108, std::string(108, '\0')); }},
        {"a stale tag and half a frame", [](std::string &b) {
             b.replace(kXing + 8, 108, std::string(108, '\x11'));
             b.replace(kXing + 120 + 28, 8, std::string(8, '\0'));
             b += b.substr(500, 200);
         }},
    };
    for (const auto &cut : cuts) {
        SCOPED_TRACE(cut.name);
        std::string bytes = whole;
        cut.damage(bytes);
        const std::string path = dir.file("cut.mp3");
        test::writeFile(path, bytes);
        std::string error;
        ASSERT_TRUE(RecordingRepair::repair(entryFor(path), &error)) << error;
        EXPECT_TRUE(FileOps::readFile(path).value_or("") == whole);
    }
}

// A durable encoder keeps the tag current: a copy of the file taken while it runs repairs to the
// length of its frames, which ffmpeg agrees with.
TEST(Mp3InfoTag, ARecordingCutWhileWrittenRepairsToTheAudioItHolds)
{
    test::TempDir dir;
    const std::string path = dir.file("running.mp3");
    const auto samples = varyingTone(size_t(4.6 * kRate));
    RecordingJournal journal;
    Mp3Encoder mp3(88200);
    mp3.setJournal(&journal);
    ASSERT_TRUE(mp3.open(path, kRate));
    for (size_t at = 0; at < samples.size(); at += kRate / 4)
        ASSERT_TRUE(mp3.write(samples.data() + at, std::min<size_t>(kRate / 4, samples.size() - at)));
    const std::string copy = dir.file("copy.mp3");
    test::writeFile(copy, FileOps::readFile(path).value_or(""));
    EXPECT_NE(FileOps::readFile(copy).value_or("").find("LAME"), std::string::npos) << "the encoder's settings are there";
    ASSERT_TRUE(mp3.close());

    std::string error;
    ASSERT_TRUE(RecordingRepair::repair(entryFor(copy), &error)) << error;
    const double repaired = ExactDuration::measure(copy);
    // LAME holds back the frames its bit reservoir may still fill, about a sixth of a second.
    EXPECT_LE(repaired, 4.6);
    EXPECT_GE(repaired, 4.6 - 0.25);
    const std::string probed =
        test::output({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", copy});
    ASSERT_FALSE(probed.empty());
    EXPECT_NEAR(std::stod(probed), repaired, 0.03);
}
