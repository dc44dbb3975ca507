/*
 * Tests the movie jobs AudioToMp4 and AmrToMp4, which turn a recording into an MPEG-4 (or
 * QuickTime) file of one still H.264 picture with mono AAC audio. convert() starts a job and pumps
 * the event loop until it has finished. expectMovie then checks the result in three ways: the
 * stream facts stated in the container through libavformat, the decoded audio, and the first
 * picture compared pixel by pixel with the Empty.png resource. Further tests force the QuickTime
 * fallback through ExportSession, cancel while JobsHeldAt holds jobs at a fifth of their progress,
 * feed unreadable sources, cap the file size so the writer fails, and check the pixel buffer built
 * from a smaller image.
 */
#include "engine/AmrToMp4.h"
#include "engine/AudioToMp4.h"
#include "platform/core/FileOps.h"
#include "platform/core/Paths.h"
#include "platform/media/ExportSession.h"
#include "platform/media/MediaInput.h"
#include "tests/engine/RecorderFixture.h"
#include "tests/support/AmrFiles.h"
#include "tests/support/JobHold.h"
#include "tests/support/TestSupport.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QImage>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <sys/resource.h>

namespace {

// An AMR recording of the given number of 20 ms frames of a chord.
std::string chordAmr(const test::TempDir &dir, const std::string &name, int frames)
{
    // 160 samples at 8000 Hz make one 20 ms frame, so 50 frames are one second.
    std::vector<int16_t> samples(size_t(frames) * 160);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = test::chord(int64_t(i), 8000);
    const std::string path = dir.file(name);
    test::writeAmr(path, samples);
    return path;
}

// A stereo AAC recording at 48000 Hz.
std::string makeM4a(const test::TempDir &dir, double seconds)
{
    const std::string path = dir.file("in.m4a");
    // EXPECT rather than ASSERT because the helper returns a value: a failed ffmpeg run is
    // recorded and the path is still returned.
    EXPECT_TRUE(test::makeMedia("sine=frequency=440:duration=" + std::to_string(seconds),
                                {"-ac", "2", "-ar", "48000", "-c:a", "aac"}, path));
    return path;
}

void waitUntilFinished(const ToMp4 &job)
{
    ASSERT_TRUE(test::runLoopUntil([&] { return job.finished(); }, std::chrono::seconds(60)));
    // Let a deletion posted to the main thread run.
    test::runLoopFor(std::chrono::milliseconds(20));
}

template <class Job>
std::shared_ptr<Job> convert(const std::string &source)
{
    // Returns once the job has finished; after a timeout the job is returned anyway and the
    // caller's checks report it.
    auto job = std::make_shared<Job>();
    job->convertWithUrl(source);
    waitUntilFinished(*job);
    return job;
}

// A stream of the movie as the container states it.
struct Stream {
    std::string codec;
    int width = 0;
    int height = 0;
    int64_t frames = 0;
    double seconds = 0;
};

Stream streamOf(const std::string &path, AVMediaType type)
{
    // Stays all empty and zero if the file cannot be opened or has no stream of the type; if
    // several streams match, the last one wins.
    Stream found;
    auto input = MediaInput::open(path);
    for (unsigned i = 0; input && i < input->nb_streams; ++i) {
        const AVStream *stream = input->streams[i];
        if (stream->codecpar->codec_type != type)
            continue;
        found.codec = avcodec_get_name(stream->codecpar->codec_id);
        found.width = stream->codecpar->width;
        found.height = stream->codecpar->height;
        found.frames = stream->nb_frames;
        // Converts from time_base units: 132300 at 1/44100 is 3.0 s.
        found.seconds = double(stream->duration) * av_q2d(stream->time_base);
    }
    return found;
}

// Compares the movie's first picture with "Empty.png" wherever the picture is flat for 8 pixels
// around (4:2:0 and the encoder blur edges only); answers the number of points compared.
int expectShowsEmptyPicture(const std::string &movie)
{
    const test::TempDir dir;
    const std::string raw = dir.file("frame.rgb");
    // Only the first video frame, as packed 8-bit RGB.
    EXPECT_TRUE(test::run({"ffmpeg", "-nostdin", "-v", "error", "-i", movie, "-frames:v", "1", "-f", "rawvideo",
                           "-pix_fmt", "rgb24", raw}));
    const std::string frame = FileOps::readFile(raw).value_or("");
    const QImage picture = QImage(QString::fromStdString(Paths::resource("Empty.png"))).convertToFormat(QImage::Format_RGB888);
    EXPECT_EQ(picture.size(), QSize(640, 480));
    // 640 × 480 × 3 is 921600 bytes for a whole frame.
    if (frame.size() != 640u * 480 * 3 || picture.size() != QSize(640, 480)) {
        ADD_FAILURE() << "frame of " << frame.size() << " bytes";
        return 0;
    }
    // Checks the 17 × 17 square around a point; the grid below keeps every point at least 10
    // pixels from the edge, so the square never leaves the picture.
    const auto flat = [&](int x, int y) {
        for (int dy = -8; dy <= 8; ++dy)
            for (int dx = -8; dx <= 8; ++dx)
                if (picture.pixel(x + dx, y + dy) != picture.pixel(x, y))
                    return false;
        return true;
    };
    int compared = 0;
    // At most 23 rows by 31 columns, or 713 points, of which more than 300 must be flat for the
    // movie check to pass.
    for (int y = 10; y < 470; y += 20) {
        for (int x = 10; x < 630; x += 20) {
            if (!flat(x, y))
                continue;
            const QRgb expected = picture.pixel(x, y);
            // Three bytes per pixel, rows of 640 pixels with no padding; each channel may differ
            // by up to 6.
            const auto *got = reinterpret_cast<const uint8_t *>(frame.data()) + (size_t(y) * 640 + size_t(x)) * 3;
            EXPECT_NEAR(got[0], qRed(expected), 6) << x << "," << y;
            EXPECT_NEAR(got[1], qGreen(expected), 6) << x << "," << y;
            EXPECT_NEAR(got[2], qBlue(expected), 6) << x << "," << y;
            ++compared;
        }
    }
    return compared;
}

// A whole movie: MPEG-4 with one H.264 640 × 480 picture lasting as long as its mono AAC audio
// at the rate, which plays for the given length (without audio, the picture lasts one frame).
void expectMovie(const std::string &path, int rate, double seconds)
{
    ASSERT_TRUE(FileOps::exists(path));
    double audioSeconds = 0;
    // A length of 0 (an empty recording) skips all audio checks, and the picture then lasts its
    // 1/30 s minimum.
    if (seconds > 0) {
        test::DecodedAudio audio;
        ASSERT_TRUE(test::decodeAudio(path, audio));
        EXPECT_EQ(audio.majorBrand, "isom");
        EXPECT_EQ(audio.codec, "aac");
        EXPECT_EQ(audio.sampleRate, rate);
        EXPECT_EQ(audio.channels, 1);
        // The decoder keeps the encoder's padding after the end: the container's length counts.
        audioSeconds = streamOf(path, AVMEDIA_TYPE_AUDIO).seconds;
        EXPECT_NEAR(audioSeconds, seconds, 0.001);
        // The decoded samples may run past the container's length by up to one AAC frame of 1024
        // samples, about 23 ms at 44100 Hz.
        EXPECT_NEAR(double(audio.samples.size()) / rate, seconds, 1024.0 / rate);
    }
    const Stream video = streamOf(path, AVMEDIA_TYPE_VIDEO);
    EXPECT_EQ(video.codec, "h264");
    EXPECT_EQ(video.width, 640);
    EXPECT_EQ(video.height, 480);
    EXPECT_EQ(video.frames, 1);
    EXPECT_NEAR(video.seconds, std::max(audioSeconds, 1.0 / 30), 0.001);
    EXPECT_GT(expectShowsEmptyPicture(path), 300);
}

void expectSucceeded(const ToMp4 &job)
{
    EXPECT_TRUE(job.started());
    EXPECT_FALSE(job.cancelled());
    EXPECT_FALSE(job.error());
    EXPECT_EQ(job.progress(), 1.0f);
    // A finished job no longer asks for media data.
    EXPECT_FALSE(job.isReadyForMoreMediaData());
}

} // namespace

TEST(AudioToMp4, MakesAMovieOfAStereoRecordingWithMonoAudio)
{
    test::TempDir dir;
    auto job = convert<AudioToMp4>(makeM4a(dir, 3));
    expectSucceeded(*job);
    // Every MP4 job writes this one fixed path, which is why the other tests look for leftovers
    // there.
    EXPECT_EQ(job->videoURL(), Paths::join(Paths::temporary(), "temp.mp4"));
    expectMovie(job->videoURL(), 44100, 3.0);
    job->clearFiles();
    EXPECT_FALSE(FileOps::exists(job->videoURL()));
}

TEST(AmrToMp4, MakesAMovieOfAnAmrRecordingAtItsRate)
{
    test::TempDir dir;
    struct Case {
        int frames;
        double duration; // the job's own, whole seconds
    };
    // 500 frames are 10 s; 57 frames are 1.14 s with a duration() of 1; 0 frames give a movie with
    // a picture and no audio. Unlike the MP3 job, the movie's audio is not rounded up to chunks.
    for (const Case c : {Case{500, 10}, Case{57, 1}, Case{0, 0}}) {
        SCOPED_TRACE(c.frames);
        auto job = convert<AmrToMp4>(chordAmr(dir, "in.amr", c.frames));
        expectSucceeded(*job);
        EXPECT_EQ(job->duration(), c.duration);
        EXPECT_DOUBLE_EQ(job->currentTime(), c.frames / 50.0);
        expectMovie(job->videoURL(), 8000, c.frames / 50.0);
    }
}

TEST(ToMp4, WritesAQuickTimeMovieWhenMpeg4CannotBeExported)
{
    // With only "mov" on offer, the job must switch to temp.mov and a QuickTime major brand, "qt"
    // followed by two spaces.
    ExportSession::overrideSupportedFileTypes(std::vector<std::string>{"mov"});
    test::TempDir dir;
    auto job = convert<AmrToMp4>(chordAmr(dir, "in.amr", 100));
    expectSucceeded(*job);
    EXPECT_EQ(job->videoURL(), Paths::join(Paths::temporary(), "temp.mov"));
    test::DecodedAudio audio;
    ASSERT_TRUE(test::decodeAudio(job->videoURL(), audio));
    EXPECT_EQ(audio.majorBrand, "qt  ");
    EXPECT_EQ(streamOf(job->videoURL(), AVMEDIA_TYPE_VIDEO).codec, "h264");
}

TEST(ToMp4, CancelAtAnyMomentLeavesNoMovie)
{
    test::TempDir dir;
    // 1500 frames, 30 s, long enough for every cancel moment to come before the end.
    const std::string amr = chordAmr(dir, "long.amr", 50 * 30);
    const std::string wav = dir.file("long.wav");
    ASSERT_TRUE(test::makeMedia("sine=frequency=440:duration=30", {"-ar", "8000"}, wav));
    const std::pair<const char *, std::function<bool(const ToMp4 &)>> moments[] = {
        {"immediately", [](const ToMp4 &) { return true; }},
        {"once started", [](const ToMp4 &job) { return job.started(); }},
        {"midway", [](const ToMp4 &job) { return job.progress() >= 0.2f; }},
    };
    // Every job waits at a fifth until its cancel, so none ends before the moment comes.
    test::JobsHeldAt midway(0.2f);
    for (const auto &[moment, reached] : moments) {
        for (const bool isAmr : {true, false}) {
            SCOPED_TRACE(std::string(moment) + (isAmr ? " AMR" : " WAV"));
            std::shared_ptr<ToMp4> job;
            if (isAmr)
                job = std::make_shared<AmrToMp4>();
            else
                job = std::make_shared<AudioToMp4>();
            job->convertWithUrl(isAmr ? amr : wav);
            ASSERT_TRUE(test::runLoopUntil([&] { return reached(*job); }));
            job->cancel();
            waitUntilFinished(*job);
            EXPECT_TRUE(job->cancelled());
            EXPECT_FALSE(job->error());
            EXPECT_LT(job->progress(), 1.0f);
            // Only the MP4 path is checked, as both job kinds write there.
            EXPECT_FALSE(FileOps::exists(Paths::join(Paths::temporary(), "temp.mp4")));
        }
    }
}

TEST(ToMp4, SourcesWithoutAudioEndInTheJobsError)
{
    test::TempDir dir;
    test::writeFile(dir.file("text.m4a"), "Just some words.\n");
    test::writeFile(dir.file("text.amr"), "Just some words.\n");
    for (const std::string name : {"text.m4a", "missing.m4a", "text.amr", "missing.amr"}) {
        SCOPED_TRACE(name);
        std::shared_ptr<ToMp4> job;
        // The extension picks the job kind, so both kinds are tried on text and on a missing file.
        if (name.ends_with(".amr"))
            job = convert<AmrToMp4>(dir.file(name));
        else
            job = convert<AudioToMp4>(dir.file(name));
        EXPECT_TRUE(job->error());
        EXPECT_FALSE(job->started());
        EXPECT_FALSE(job->cancelled());
        EXPECT_FALSE(FileOps::exists(Paths::join(Paths::temporary(), "temp.mp4")));
    }
}

// A full disk: the writer's failure ends the conversion with error(), never with success.
TEST(ToMp4, AWriterThatFailsEndsTheConversionWithError)
{
    test::TempDir dir;
    // 3000 frames, 60 s, which makes a movie well beyond the 16 KiB cap.
    const std::string source = chordAmr(dir, "long.amr", 50 * 60);
    // Files stop growing at 16 KiB for this test only: the limit and the signal's handling are
    // the process's, and later tests in the same process write larger files.
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of ending the process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit changes; the hard limit is kept so the old soft limit can be restored.
    const rlimit limit{16 * 1024, previous.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    auto job = convert<AmrToMp4>(source);
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    // started() shows that the failure came while writing, not at opening.
    EXPECT_TRUE(job->started());
    EXPECT_TRUE(job->error());
    EXPECT_FALSE(job->cancelled());
}

TEST(ToMp4, PixelBufferIsBlackBesideASmallerImage)
{
    // A 100 × 50 opaque colour with its last pixel at alpha 128.
    QImage image(100, 50, QImage::Format_ARGB32);
    image.fill(QColor(200, 40, 10));
    image.setPixel(99, 49, qRgba(200, 100, 50, 128));
    const PixelBuffer buffer = ToMp4::pixelBufferFromCGImage(image, 640, 480);
    ASSERT_EQ(buffer.width(), 640);
    ASSERT_EQ(buffer.height(), 480);
    // Four bytes per pixel and rows with no padding.
    ASSERT_EQ(buffer.bytesPerRow(), 640 * 4);
    const auto rgb = [&](int x, int y) {
        const uint8_t *p = buffer.row(y) + 4 * x;
        // Bytes 1 to 3 of each pixel are read as red, green and blue.
        return std::array<int, 3>{p[1], p[2], p[3]};
    };
    EXPECT_EQ(rgb(0, 0), (std::array<int, 3>{200, 40, 10}));
    EXPECT_EQ(rgb(98, 49), (std::array<int, 3>{200, 40, 10}));
    // Half-transparent over black.
    const auto blended = rgb(99, 49);
    EXPECT_NEAR(blended[0], 100, 1);
    EXPECT_NEAR(blended[1], 50, 1);
    EXPECT_NEAR(blended[2], 25, 1);
    // Points just right of the image, just below it, in the far corner and at the centre; the
    // image sits at the top left, as the match at (0, 0) shows.
    for (const auto &[x, y] : {std::pair{100, 0}, std::pair{0, 50}, std::pair{639, 479}, std::pair{320, 240}})
        EXPECT_EQ(rgb(x, y), (std::array<int, 3>{0, 0, 0})) << x << "," << y;
}
