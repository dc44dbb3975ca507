/*
 * Checks each edit output the engine makes. Each row of outputs() gives a format with its expected
 * extension, FFmpeg demuxer name and codec. Jobs come from FormatCodecs::editor and are run with
 * the fixtures' run(). Each result is opened with MediaInput to compare container, codec, rate and
 * channels, then decoded to measure length, pitch and level. Other tests cover the MP3 tag and the
 * ADTS header, the AAC repackaging step's share of progress and its cancelling through a subclass
 * that overrides endProcess, the ringtone length and fade-in, and failure when a folder occupies
 * the output path.
 */
#include "engine/EditorToAAC.h"
#include "engine/EditorToM4R.h"
#include "engine/EditorToMP3.h"
#include "engine/FormatCodecs.h"
#include "platform/core/FileOps.h"
#include "platform/core/Paths.h"
#include "platform/media/ExactDuration.h"
#include "platform/media/MediaInput.h"
#include "tests/engine/EditorFixtures.h"
#include "tests/media/DecodeAll.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace editor_test;

namespace {

struct Output {
    const char *name;
    AudioFormat::Id id; // the row of the format table, whose edit output the engine makes
    const char *extension; // of the final file (toFormat)
    // FFmpeg reports M4A, M4R and MP4 alike under its single MP4-family demuxer name.
    const char *container; // FFmpeg's demuxer
    const char *codec;
};

const std::vector<Output> &outputs()
{
    static const std::vector<Output> all{
        {"MP3", AudioFormat::Id::MP3, "mp3", "mp3", "mp3"},
        {"AAC", AudioFormat::Id::AAC, "aac", "aac", "aac"},
        {"M4A", AudioFormat::Id::M4A, "m4a", "mov,mp4,m4a,3gp,3g2,mj2", "aac"},
        {"M4R", AudioFormat::Id::M4R, "m4r", "mov,mp4,m4a,3gp,3g2,mj2", "aac"},
        {"MP4", AudioFormat::Id::MP4, "mp4", "mov,mp4,m4a,3gp,3g2,mj2", "aac"},
        {"CAF", AudioFormat::Id::CAF, "caf", "caf", "alac"},
        {"AIFF", AudioFormat::Id::AIFF, "aiff", "aiff", "pcm_s16be"},
        {"WAV", AudioFormat::Id::WAV, "wav", "wav", "pcm_s16le"},
        {"AMR", AudioFormat::Id::AMR, "amr", "amr", "amr_nb"},
    };
    return all;
}

// Gives an empty string when the file cannot be read, so the checks that follow fail instead of
// reading missing bytes; substr stops at the file's end.
std::string fileStart(const std::string &path, size_t bytes)
{
    const auto content = FileOps::readFile(path);
    return content ? content->substr(0, bytes) : std::string();
}

} // namespace

TEST(EditorOutputs, EveryOutputFromAnM4AAndAnAmrRecording)
{
    test::TempDir dir;
    struct Source {
        std::string path;
        double seconds;
        double frequency;
        int rate;
    };
    // An AAC M4A at 44100 Hz and an AMR recording at 8000 Hz. Every output should keep the source
    // rate except AMR, which is always 8000 Hz.
    const std::vector<Source> sources{
        {tone(dir, "voice.m4a", 3, 440, 0.5, {"-c:a", "aac", "-b:a", "96k"}), 3, 440, 44100},
        {amr(dir, "voice.amr", 2), 2, 300, 8000},
    };
    for (const auto &source : sources) {
        for (const auto &output : outputs()) {
            SCOPED_TRACE(std::string(output.name) + " from " + source.path);
            auto job = FormatCodecs::editor(AudioFormats::get(output.id));
            const auto outcome = run(job, source.path);
            ASSERT_FALSE(outcome.error);
            const std::string path = job->outputAudioURL();
            EXPECT_EQ(job->toFormat(), output.extension);
            EXPECT_EQ(Paths::extension(path), output.extension);
            auto input = MediaInput::open(path);
            ASSERT_TRUE(input);
            EXPECT_STREQ(input->iformat->name, output.container);
            const AVCodecParameters *codec = input->streams[0]->codecpar;
            EXPECT_STREQ(avcodec_get_name(codec->codec_id), output.codec);
            const int rate = std::strcmp(output.name, "AMR") == 0 ? 8000 : source.rate;
            EXPECT_EQ(codec->sample_rate, rate);
            EXPECT_EQ(codec->ch_layout.nb_channels, 1);
            if (std::strcmp(output.codec, "aac") == 0) {
                // Expects about one bit per second for each hertz of sample rate: 44100 ± 11025
                // bit/s for the M4A source, and 8000 ± 2000 for the AMR source.
                EXPECT_NEAR(double(codec->bit_rate), rate, rate * 0.25);
            }
            // 0.25 s of slack allows for codec priming and padding.
            EXPECT_NEAR(ExactDuration::of(path), source.seconds, 0.25);
            const auto samples = test::decodeAll(path, rate);
            // Measures 0.5 s to 1.5 s, away from both ends. Pitch must be within 2% (440 ± 8.8
            // Hz), and RMS above 0.05 of full scale so the output is not silence.
            EXPECT_NEAR(frequency(samples, 0.5, 1.5, rate), source.frequency, source.frequency * 0.02);
            EXPECT_GT(rms(samples, 0.5, 1.5, rate), 0.05);
        }
    }
}

TEST(EditorOutputs, Mp3CarriesItsVbrTagAndAdtsStartsWithTheSyncWord)
{
    test::TempDir dir;
    const auto source = tone(dir, "tone.wav", 2);
    auto mp3 = std::make_shared<EditorToMP3>();
    ASSERT_FALSE(run(mp3, source).error);
    const std::string head = fileStart(mp3->outputAudioURL(), 200);
    // An MP3 encoder writes its VBR tag as "Xing" or, for constant bit rate, "Info" in the first
    // frame, which lies within these bytes.
    EXPECT_TRUE(head.find("Xing") != std::string::npos || head.find("Info") != std::string::npos);

    auto aac = std::make_shared<EditorToAAC>();
    ASSERT_FALSE(run(aac, source).error);
    const std::string adts = fileStart(aac->outputAudioURL(), 2);
    ASSERT_EQ(adts.size(), 2u);
    // 0xFFF1 is the 12-bit ADTS sync word, MPEG-4, layer 0, with protection absent, so no CRC
    // follows.
    EXPECT_EQ(uint8_t(adts[0]), 0xff);
    EXPECT_EQ(uint8_t(adts[1]), 0xf1);
    // The intermediate temp.m4a in the temporary folder is still there after a successful AAC run.
    EXPECT_TRUE(FileOps::exists(Paths::join(Paths::temporary(), "temp.m4a")));
}

// Notes the progress when the repackaging begins and ends; can cancel it as it begins.
class WatchedAAC : public EditorToAAC {
public:
    explicit WatchedAAC(bool cancelCopy) : cancelCopy_(cancelCopy) {}
    float atStart = -1, atEnd = -1;

protected:
    // Calling cancel() before the base endProcess checks that a cancel arriving as repackaging
    // begins stops it. atStart and atEnd bracket the base call to show how much progress the
    // repackaging adds.
    void endProcess() override
    {
        atStart = progress();
        if (cancelCopy_)
            cancel();
        EditorToAAC::endProcess();
        atEnd = progress();
    }

private:
    bool cancelCopy_;
};

TEST(EditorOutputs, AacRepackagingHasTheLastTenthAndCanBeCancelled)
{
    test::TempDir dir;
    const auto source = tone(dir, "tone.wav", 20);
    auto job = std::make_shared<WatchedAAC>(false);
    ASSERT_FALSE(run(job, source).error);
    // Encoding should end at 0.9, and repackaging should add exactly the last 0.1.
    EXPECT_NEAR(job->atStart, 0.9, 0.01);
    EXPECT_NEAR(job->atEnd, job->atStart + 0.1, 0.0001);
    EXPECT_EQ(job->progress(), 1.0f);

    auto cancelled = std::make_shared<WatchedAAC>(true);
    const auto outcome = run(cancelled, source);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_LT(cancelled->progress(), 1.0f);
    // A cancelled run ends below 1.0 and leaves nothing in the temporary folder.
    EXPECT_TRUE(test::temporaryIsEmpty());
}

TEST(EditorOutputs, RingtonesTakeFortySecondsAndFadeIn)
{
    test::TempDir dir;
    const auto twoMinutes = tone(dir, "long.wav", 120, 1000, 0.5);
    const auto fiveSeconds = tone(dir, "short.wav", 5, 1000, 0.5);
    struct Case {
        const char *name;
        std::string source;
        double start, end;
        double seconds;
        bool fades;
    };
    // A start and end of 0 mean the whole recording. A 120 s source gives 40 s, the range 10–40
    // gives 30 s, and a 5 s source stays 5 s with no fade.
    const Case cases[] = {
        {"whole recording", twoMinutes, 0, 0, 40, true},
        {"chosen range", twoMinutes, 10, 40, 30, true},
        {"short recording", fiveSeconds, 0, 0, 5, false},
    };
    // The RMS of a sine of amplitude 0.5, about 0.354.
    const double full = 0.5 / std::sqrt(2.0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto job = std::make_shared<EditorToM4R>();
        job->setIsRing(true);
        job->setStartTime(c.start);
        job->setEndTime(c.end);
        ASSERT_FALSE(run(job, c.source).error);
        EXPECT_NEAR(ExactDuration::of(job->outputAudioURL()), c.seconds, 0.05);
        const auto samples = test::decodeAll(job->outputAudioURL(), 44100);
        if (c.fades) {
            // The fade-in leaves under 5% of full level at 0.2–0.4 s and about half of it at 5 s.
            EXPECT_LT(rms(samples, 0.2, 0.4), full * 0.05);
            EXPECT_NEAR(rms(samples, 4.9, 5.1), full * 0.5, full * 0.05);
        } else {
            EXPECT_NEAR(rms(samples, 0.2, 0.4), full, full * 0.05);
        }
        // One to two seconds before the end the tone is back at full level in every case.
        EXPECT_NEAR(rms(samples, c.seconds - 2, c.seconds - 1), full, full * 0.05);
    }
}

TEST(EditorOutputs, OutputsThatCannotBeCreatedFail)
{
    test::TempDir dir;
    const auto source = tone(dir, "tone.wav", 1);
    for (const auto &output : outputs()) {
        SCOPED_TRACE(output.name);
        auto job = FormatCodecs::editor(AudioFormats::get(output.id));
        // A folder in the way of the output file (the job clears only plain files).
        const std::string blocked = Paths::join(Paths::temporary(), "temp." + Paths::extension(job->outputAudioURL()));
        // createDirectories returns 0 on success, as asserted here. The job must then report an
        // error and leave the folder standing.
        ASSERT_EQ(FileOps::createDirectories(blocked), 0);
        const auto outcome = run(job, source);
        EXPECT_TRUE(outcome.error);
        EXPECT_TRUE(FileOps::isDirectory(blocked));
        // Clears the job's files before the next output; by the comment above, the blocking
        // folders remain.
        Editor::clearFiles();
    }
}
