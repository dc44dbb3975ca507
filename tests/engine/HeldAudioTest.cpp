// A recording cut short while paused keeps what its encoder still held at the pause: the repair
// encodes it after the file's last whole packet, seamlessly, in every format whose codec holds
// audio back; held audio that does not fit the file is left out, and the recording is repaired
// as without it.
#include "engine/Mp3Encoder.h"
#include "platform/core/FileOps.h"
#include "platform/media/AudioFileWriter.h"
#include "platform/media/ExactDuration.h"
#include "platform/media/HeldAudio.h"
#include "platform/media/RecordingJournal.h"
#include "platform/media/RecordingRepair.h"
#include "tests/support/TestSupport.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace {

constexpr int kRate = 44100;
constexpr size_t kBlock = kRate / 4;

struct Format {
    const char *extension;
    HeldAudio::Codec codec;
    // The samples by which the decoding of the file's packets ends before their samples do.
    int decoderDelay;
    // The samples the decoding of a file begins with before the recording's first (ADTS, which
    // cannot say that its first frame is the encoder's priming).
    size_t leadingSamples;
    std::function<std::unique_ptr<AudioEncoder>(const std::string &path, RecordingJournal *journal)> open;
};

std::function<std::unique_ptr<AudioEncoder>(const std::string &, RecordingJournal *)> writerOf(AudioFileWriter::Type type)
{
    return [type](const std::string &path, RecordingJournal *journal) {
        auto writer = std::make_unique<AudioFileWriter>();
        writer->setJournal(journal);
        std::string error;
        EXPECT_TRUE(writer->open(path, type, kRate, &error)) << error;
        return std::unique_ptr<AudioEncoder>(std::move(writer));
    };
}

const std::vector<Format> &formats()
{
    static const std::vector<Format> formats{
        {"mp3", HeldAudio::Codec::MP3, 1105, 0,
         [](const std::string &path, RecordingJournal *journal) {
             auto mp3 = std::make_unique<Mp3Encoder>(88200);
             mp3->setJournal(journal);
             EXPECT_TRUE(mp3->open(path, kRate));
             return std::unique_ptr<AudioEncoder>(std::move(mp3));
         }},
        {"aac", HeldAudio::Codec::AAC, 1024, 1024, writerOf(AudioFileWriter::Type::ADTS)},
        {"m4a", HeldAudio::Codec::AAC, 1024, 0, writerOf(AudioFileWriter::Type::M4A)},
        {"mp4", HeldAudio::Codec::AAC, 1024, 0, writerOf(AudioFileWriter::Type::MPEG4)},
        {"caf", HeldAudio::Codec::AppleLossless, 0, 0, writerOf(AudioFileWriter::Type::CAF)},
    };
    return formats;
}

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

// The file's samples as ffmpeg decodes them; what it complains of goes to *errors.
std::vector<int16_t> decoded(const std::string &path, std::string *errors = nullptr)
{
    const std::string bytes =
        test::output({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "s16le", "-ac", "1", "-"}, errors);
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// The root mean square of the decoding's difference from the audio over [from, from + count),
// the decoding shifted by the samples it begins with.
double errorRms(const std::vector<int16_t> &audio, const std::vector<int16_t> &decoding, size_t leading, size_t from,
                size_t count)
{
    double sum = 0;
    for (size_t i = from; i < from + count; ++i)
        sum += std::pow(double(audio[i]) - double(decoding[i + leading]), 2);
    return std::sqrt(sum / double(count));
}

// The valid frames a CAF file's packet table states, or -1 when it has none.
int64_t cafValidFrames(const std::string &path)
{
    const std::string bytes = FileOps::readFile(path).value_or("");
    const auto number = [&](size_t at) {
        uint64_t value = 0;
        for (size_t i = at; i < at + 8 && i < bytes.size(); ++i)
            value = value << 8 | uint8_t(bytes[i]);
        return value;
    };
    for (size_t at = 8; at + 12 <= bytes.size(); at += 12 + number(at + 4))
        if (bytes.compare(at, 4, "pakt") == 0)
            return int64_t(number(at + 12 + 8));
    return -1;
}

// What a kill while paused leaves of a recording: its file, its journal's packet sizes and the
// audio held beside it.
struct Cut {
    std::string file;
    std::vector<uint32_t> packetSizes;
    std::string heldAudio;
};

void write(AudioEncoder &encoder, const std::vector<int16_t> &samples)
{
    for (size_t at = 0; at < samples.size(); at += kBlock)
        EXPECT_TRUE(encoder.write(samples.data() + at, std::min(kBlock, samples.size() - at)));
}

// A durable recording at path of `before`, paused, then resumed for `after` when there is any;
// answers what a kill at that point leaves, with the held audio as the pause kept it. The
// recording then stops normally, so path holds the file a normal stop writes of the same audio.
Cut recordAndCut(const Format &format, const std::string &path, const std::vector<int16_t> &before,
                 const std::vector<int16_t> &after = {})
{
    RecordingJournal journal;
    const auto encoder = format.open(path, &journal);
    write(*encoder, before);
    EXPECT_TRUE(encoder->flush());
    Cut cut;
    cut.heldAudio = FileOps::readFile(RecordingJournal::heldAudioPath(journal.path())).value_or("");
    write(*encoder, after);
    EXPECT_EQ(FileOps::exists(RecordingJournal::heldAudioPath(journal.path())), after.empty()) << "a resume drops it";
    cut.file = FileOps::readFile(path).value_or("");
    cut.packetSizes = RecordingJournal::read(journal.path()).packetSizes;
    EXPECT_TRUE(encoder->close()) << encoder->error();
    return cut;
}

// Puts what the kill left at path, with a journal naming it and, unless empty, heldAudio beside
// it, for the next start's repair; answers the journal's path.
std::string leaveCut(const std::string &path, const Cut &cut, const std::string &heldAudio)
{
    test::writeFile(path, cut.file);
    RecordingJournal journal;
    EXPECT_TRUE(journal.open(path));
    for (const uint32_t size : cut.packetSizes)
        journal.addPacket(size);
    journal.commit();
    if (!heldAudio.empty())
        test::writeFile(RecordingJournal::heldAudioPath(journal.path()), heldAudio);
    return journal.path(); // dropped unfinished, as by the kill
}

// A recording of audio paused and cut there as by a kill, repaired at the next start beside the
// file a normal stop writes of the same audio: the repaired file decodes without complaint, as
// long as the normal stop's, and plays exactly as long as recorded where the format can say so.
struct Repaired {
    std::string path;
    std::vector<int16_t> decoding;
    std::vector<int16_t> normalStop; // the normal stop's decoding
    HeldAudio::Held held;
};

Repaired repairedAfterPause(const Format &format, const std::vector<int16_t> &audio, test::TempDir &dir)
{
    const std::string ext = std::string(".") + format.extension;
    const std::string reference = dir.file("stopped" + ext);
    const Cut cut = recordAndCut(format, reference, audio);
    EXPECT_FALSE(cut.heldAudio.empty()) << "the pause kept the held audio";
    Repaired repaired{dir.file("paused" + ext), {}, {}, {}};
    const std::string journal = leaveCut(repaired.path, cut, cut.heldAudio);
    std::string reason;
    const auto held = HeldAudio::load(RecordingJournal::heldAudioPath(journal), format.codec, &reason);
    EXPECT_TRUE(held) << reason;
    repaired.held = held.value_or(HeldAudio::Held{});

    EXPECT_EQ(RecordingRepair::repairIncomplete(), 1);
    EXPECT_TRUE(FileOps::listDirectory(RecordingJournal::directory()).empty()) << "the held audio goes with the journal";
    std::string errors;
    repaired.decoding = decoded(repaired.path, &errors);
    EXPECT_EQ(errors, "");
    repaired.normalStop = decoded(reference);
    EXPECT_EQ(repaired.decoding.size(), repaired.normalStop.size()) << "it decodes as long as the normal stop's";
    EXPECT_EQ(ExactDuration::measure(repaired.path), ExactDuration::measure(reference));
    if (format.codec == HeldAudio::Codec::AppleLossless) {
        EXPECT_EQ(cafValidFrames(repaired.path), int64_t(repaired.decoding.size())) << "the packet table states its audio";
    }
    if (!format.leadingSamples) { // ADTS cannot end within a frame
        EXPECT_NEAR(ExactDuration::measure(repaired.path), double(audio.size()) / kRate, 0.5 / kRate)
            << "as long as recorded";
    }
    return repaired;
}

class HeldAudioRepair : public testing::TestWithParam<Format> {};

void PrintTo(const Format &format, std::ostream *out)
{
    *out << format.extension;
}

} // namespace

// Everything recorded before the pause plays, as long as a normal stop's file of the same audio;
// where the packets the file had end and the appended ones begin, the audio is as close to what
// was recorded as anywhere in the normal stop's file.
TEST_P(HeldAudioRepair, ARecordingCutWhilePausedRepairsToAllItsAudioWithoutASeam)
{
    const Format &format = GetParam();
    test::TempDir dir;
    const auto audio = speechLike(size_t(3.37 * kRate));
    const Repaired repaired = repairedAfterPause(format, audio, dir);
    const auto &held = repaired.held;
    ASSERT_EQ(repaired.decoding.size(), repaired.normalStop.size());
    const auto &whole = repaired.normalStop;

    // The file's packets decode to the audio up to their end less the decoder's delay.
    const size_t seam = size_t(held.packets.count) * size_t(held.samplesPerPacket) - size_t(format.decoderDelay);
    std::printf("%s: seam at %zu of %zu samples (%.3f s held)\n", format.extension, seam, audio.size(),
                double(audio.size() - seam) / kRate);
    ASSERT_GT(audio.size(), seam) << "the encoder held audio at the pause";
    constexpr size_t window = 576;
    double worstSeam = 0, worstReference = 0;
    for (size_t at = seam - std::min(seam, 4 * window); at + window <= audio.size(); at += window) {
        worstReference = std::max(worstReference, errorRms(audio, whole, format.leadingSamples, at, window));
        if (at + 4 * window >= seam && at <= seam + 4 * window)
            worstSeam = std::max(worstSeam, errorRms(audio, repaired.decoding, format.leadingSamples, at, window));
    }
    std::printf("%s: error rms %.1f at the seam, %.1f at most in the normal stop's file\n", format.extension, worstSeam,
                worstReference);
    EXPECT_LE(worstSeam, worstReference);
}

// A recording paused within its first packets keeps its audio too: an MP3 one before LAME wrote
// even its first frame, whose empty file is encoded whole.
TEST_P(HeldAudioRepair, ARecordingCutWhilePausedWithinItsFirstPacketsKeepsAllItsAudio)
{
    test::TempDir dir;
    const Repaired repaired = repairedAfterPause(GetParam(), speechLike(size_t(0.1 * kRate)), dir);
    EXPECT_LE(repaired.held.packets.count, 3u);
}

// Held audio that is damaged, foreign or was kept for other packets than the file has is left
// out: the recording is repaired exactly as from its packets alone, and the held audio goes with
// the journal.
TEST_P(HeldAudioRepair, HeldAudioThatDoesNotFitTheFileIsLeftOutAndTheRecordingRepairedFromItsPackets)
{
    const Format &format = GetParam();
    test::TempDir dir;
    const std::string ext = std::string(".") + format.extension;
    const auto audio = speechLike(size_t(2.2 * kRate));
    const std::string another = recordAndCut(format, dir.file("another" + ext), speechLike(size_t(1.5 * kRate))).heldAudio;
    struct Case {
        const char *name;
        std::function<void(std::string &bytes)> damage;
        bool resumed = false; // the recording went on after the pause before it was cut
    };
    const std::vector<Case> cases{
        {"cut short", [](std::string &bytes) { bytes.resize(bytes.size() - 1000); }},
        {"a flipped bit", [](std::string &bytes) { bytes[bytes.size() / 2] ^= 0x10; }},
        {"no held audio at all", [](std::string &bytes) { bytes = "voicerec\n"; }},
        {"another recording's", [&](std::string &bytes) { bytes = another; }},
        {"kept at an earlier pause", [](std::string &) {}, true},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Cut cut = recordAndCut(format, dir.file("stopped" + ext), audio, testCase.resumed ? audio : std::vector<int16_t>{});
        ASSERT_FALSE(cut.heldAudio.empty()) << "the pause kept the held audio";
        testCase.damage(cut.heldAudio);
        const std::string path = dir.file("paused" + ext);
        const std::string untouched = dir.file("untouched" + ext);
        leaveCut(path, cut, cut.heldAudio);
        leaveCut(untouched, cut, "");

        EXPECT_EQ(RecordingRepair::repairIncomplete(), 2);
        EXPECT_TRUE(FileOps::readFile(path) == FileOps::readFile(untouched)) << "repaired as from its packets alone";
        EXPECT_TRUE(FileOps::listDirectory(RecordingJournal::directory()).empty());
        ::unlink(path.c_str());
        ::unlink(untouched.c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(EveryCodecThatHoldsAudio, HeldAudioRepair, testing::ValuesIn(formats()),
                         [](const auto &info) { return std::string(info.param.extension); });
