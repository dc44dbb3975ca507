// An MP3 recording cut short while paused keeps what its encoder still held at the pause: the
// repair encodes it after the file's last whole frame, seamlessly; held audio that does not fit
// the file is left out, and the recording is repaired as without it.
#include "engine/Mp3Encoder.h"
#include "platform/core/FileOps.h"
#include "platform/media/Mp3HeldAudio.h"
#include "platform/media/RecordingJournal.h"
#include "platform/media/RecordingRepair.h"
#include "tests/support/TestSupport.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace {

constexpr int kRate = 44100;
constexpr size_t kBlock = kRate / 4;

// speech-like audio: a tone whose pitch and loudness change, so frames and bit rates vary.
std::vector<int16_t> speechLike(size_t count)
{
    std::vector<int16_t> samples(count);
    double phase = 0;
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / kRate;
        phase += 2 * M_PI * (300 + 150 * std::sin(2 * M_PI * 1.3 * t)) / kRate;
        samples[i] = int16_t(12000 * (0.55 + 0.45 * std::sin(2 * M_PI * 2.1 * t)) * std::sin(phase));
    }
    return samples;
}

std::vector<int16_t> decoded(const std::string &path)
{
    const std::string bytes = test::output({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "s16le", "-ac", "1", "-"});
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// The root mean square of the decoding's difference from the audio over [from, from + count).
double errorRms(const std::vector<int16_t> &audio, const std::vector<int16_t> &decoding, size_t from, size_t count)
{
    double sum = 0;
    for (size_t i = from; i < from + count; ++i)
        sum += std::pow(double(audio[i]) - double(decoding[i]), 2);
    return std::sqrt(sum / double(count));
}

// A durable recording of `before`, paused, resumed for `after` when there is any, and cut short
// there as by a kill: the encoder and its journal end without finishing. Answers the journal.
std::string recordAndCut(const std::string &path, const std::vector<int16_t> &before,
                         const std::vector<int16_t> &after = {}, const std::function<void()> &atPause = {})
{
    RecordingJournal journal;
    Mp3Encoder mp3(88200);
    mp3.setJournal(&journal);
    EXPECT_TRUE(mp3.open(path, kRate));
    const auto write = [&](const std::vector<int16_t> &samples) {
        for (size_t at = 0; at < samples.size(); at += kBlock)
            EXPECT_TRUE(mp3.write(samples.data() + at, std::min(kBlock, samples.size() - at)));
    };
    write(before);
    EXPECT_TRUE(mp3.flush());
    if (atPause)
        atPause();
    write(after);
    return journal.path();
}

// The file repaired from no journal: the whole frames it had, as before held audio was kept.
std::string repairedWithoutHeldAudio(const std::string &path, test::TempDir &dir)
{
    const std::string copy = dir.file("copy.mp3");
    test::writeFile(copy, FileOps::readFile(path).value_or(""));
    RecordingJournal::Entry entry;
    entry.path = copy;
    std::string error;
    EXPECT_TRUE(RecordingRepair::repair(entry, &error)) << error;
    return FileOps::readFile(copy).value_or("");
}

} // namespace

// Everything recorded before the pause plays, as long as it was; where the frames the file had
// end and the appended ones begin, the audio is as close to what was recorded as anywhere else.
TEST(Mp3HeldAudio, ARecordingCutWhilePausedRepairsToAllItsAudioWithoutASeam)
{
    test::TempDir dir;
    const auto audio = speechLike(size_t(3.37 * kRate));
    const std::string path = dir.file("paused.mp3");
    const std::string journal = recordAndCut(path, audio);
    std::string reason;
    const auto held = Mp3HeldAudio::load(RecordingJournal::heldAudioPath(journal), &reason);
    ASSERT_TRUE(held) << reason;
    const std::string untouched = repairedWithoutHeldAudio(path, dir);

    EXPECT_EQ(RecordingRepair::repairIncomplete(), 1);
    EXPECT_TRUE(FileOps::listDirectory(RecordingJournal::directory()).empty()) << "the held audio goes with the journal";
    const auto repaired = decoded(path);
    ASSERT_EQ(repaired.size(), audio.size()) << "the tag's padding ends the audio where the recording did";
    EXPECT_GT(FileOps::readFile(path).value_or("").size(), untouched.size());

    // The file's frames decode to the audio up to their end less the decoder's delay.
    const size_t seam = size_t(held->frames.audioFrames) * 1152 - 1105;
    ASSERT_GT(audio.size() - seam, size_t(0.15 * kRate)) << "the encoder held a good part of the audio";
    // The same audio encoded whole, as a normal stop writes it, for the codec's own error.
    const std::string reference = dir.file("reference.mp3");
    {
        Mp3Encoder mp3(88200);
        ASSERT_TRUE(mp3.open(reference, kRate));
        ASSERT_TRUE(mp3.write(audio.data(), audio.size()));
        ASSERT_TRUE(mp3.close());
    }
    const auto whole = decoded(reference);
    ASSERT_EQ(whole.size(), audio.size());
    constexpr size_t window = 576;
    double worstSeam = 0, worstReference = 0;
    for (size_t at = seam - 4 * window; at + window <= audio.size(); at += window) {
        worstReference = std::max(worstReference, errorRms(audio, whole, at, window));
        if (at + 4 * window >= seam && at <= seam + 4 * window)
            worstSeam = std::max(worstSeam, errorRms(audio, repaired, at, window));
    }
    std::printf("seam at %zu of %zu samples: error rms %.1f at the seam, %.1f at most in the whole encoding\n", seam,
                audio.size(), worstSeam, worstReference);
    EXPECT_LE(worstSeam, worstReference);
}

// Held audio that is damaged or was kept for other frames than the file has is left out: the
// recording is repaired as from its frames alone, and the held audio goes with the journal.
TEST(Mp3HeldAudio, HeldAudioThatDoesNotFitTheFileIsLeftOutAndTheRecordingRepairedFromItsFrames)
{
    struct Case {
        const char *name;
        std::function<void(std::string &bytes)> damage;
        bool resumed = false; // the recording went on after the pause before it was cut
    };
    const std::vector<Case> cases{
        {"cut short", [](std::string &bytes) { bytes.resize(bytes.size() - 1000); }},
        {"a flipped bit", [](std::string &bytes) { bytes[bytes.size() / 2] ^= 0x10; }},
        {"no held audio at all", [](std::string &bytes) { bytes = "voicerec\n"; }},
        {"kept at an earlier pause", [](std::string &) {}, true},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        test::TempDir dir;
        const auto audio = speechLike(size_t(2.2 * kRate));
        const std::string path = dir.file("paused.mp3");
        std::string heldPath, bytes;
        recordAndCut(path, audio, testCase.resumed ? audio : std::vector<int16_t>{}, [&] {
            heldPath = RecordingJournal::heldAudioPath(RecordingJournal::pending().at(0).journalPath);
            bytes = FileOps::readFile(heldPath).value_or("");
        });
        ASSERT_FALSE(bytes.empty()) << "the pause kept the held audio";
        EXPECT_EQ(FileOps::exists(heldPath), !testCase.resumed) << "a resume drops it";
        testCase.damage(bytes);
        test::writeFile(heldPath, bytes);
        const std::string untouched = repairedWithoutHeldAudio(path, dir);

        EXPECT_EQ(RecordingRepair::repairIncomplete(), 1);
        EXPECT_TRUE(FileOps::readFile(path).value_or("") == untouched) << "repaired as from its frames alone";
        EXPECT_TRUE(FileOps::listDirectory(RecordingJournal::directory()).empty());
    }
}
