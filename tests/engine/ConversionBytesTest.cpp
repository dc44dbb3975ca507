// The conversions and edits give the very same output, sample for sample and byte for byte, as
// the implementation that read, shifted and encoded on one thread: the checksums below are
// that implementation's, for inputs this test makes the same way every time.
#include "engine/AmrToMp3.h"
#include "engine/AudioToMp3.h"
#include "engine/EditorToAIFF.h"
#include "engine/EditorToAMR.h"
#include "engine/EditorToM4A.h"
#include "engine/EditorToMP3.h"
#include "engine/EditorToWAV.h"
#include "platform/core/FileOps.h"
#include "tests/engine/EditorFixtures.h"

#include <QCryptographicHash>
#include <functional>
#include <gtest/gtest.h>

namespace {

std::string md5(const void *data, size_t size)
{
    return QCryptographicHash::hash(QByteArrayView(static_cast<const char *>(data), qsizetype(size)),
                                    QCryptographicHash::Md5)
        .toHex()
        .toStdString();
}

// The whole file for MP3; the samples for WAV, whose header carries the muxer's version.
std::string checksum(const std::string &path)
{
    if (path.ends_with(".wav")) {
        const auto samples = editor_test::wavSamples(path);
        return md5(samples.data(), samples.size() * sizeof(int16_t));
    }
    const std::string bytes = FileOps::readFile(path).value_or("");
    return md5(bytes.data(), bytes.size());
}

// The whole file, with the muxer's name and version that the header may carry blanked.
std::string fileChecksum(const std::string &path)
{
    std::string bytes = FileOps::readFile(path).value_or("");
    for (size_t at = bytes.find("Lavf"); at != std::string::npos; at = bytes.find("Lavf", at + 1))
        for (size_t i = at; i < bytes.size() && bytes[i] != '\0'; ++i)
            bytes[i] = '?';
    return md5(bytes.data(), bytes.size());
}

// Twelve seconds of a voice-like signal: two gliding partials under a syllable-rate envelope.
std::string voice(const test::TempDir &dir)
{
    const std::string path = dir.file("voice.wav");
    EXPECT_TRUE(test::makeMedia("aevalsrc=(0.3*sin(2*PI*(180+40*sin(2*PI*0.7*t))*t)+0.1*sin(2*PI*2300*t))*"
                                "(0.6+0.4*sin(2*PI*4*t)):s=44100:d=12",
                                {"-c:a", "pcm_s16le"}, path));
    return path;
}

std::string convert(const std::shared_ptr<ToMp3> &job, const std::string &source)
{
    job->convertWithUrl(source);
    EXPECT_TRUE(test::runLoopUntil([&] { return job->finished(); }, std::chrono::seconds(60)));
    EXPECT_FALSE(job->error());
    return checksum(job->audioURL());
}

std::string edit(const std::shared_ptr<Editor> &job, const std::string &source,
                 const std::function<std::string(const std::string &)> &sum = checksum)
{
    EXPECT_FALSE(editor_test::run(job, source).error);
    const std::string result = sum(job->outputAudioURL());
    Editor::clearFiles();
    return result;
}

std::shared_ptr<Editor> voiceChange(std::shared_ptr<Editor> job, float factor)
{
    job->setIsPitch(true);
    job->setPitchShift(factor);
    return job;
}

std::shared_ptr<Editor> trimAndVolume(std::shared_ptr<Editor> job)
{
    job->setStartTime(1.5);
    job->setEndTime(10.25);
    job->setVolumeZoom(1.5f);
    return job;
}

// A stereo background at another rate loops under the recording, and the whole plays faster:
// resampling, down-mixing, two tracks summed at their levels and the time stretch.
std::shared_ptr<Editor> backgroundAndSpeed(std::shared_ptr<Editor> job, const std::string &background)
{
    job->setCompositionURL(background);
    job->setScale(0.8f);
    return job;
}

TEST(ConversionBytes, OutputsAreThoseOfTheSingleThreadedImplementation)
{
    const test::TempDir dir;
    const std::string wav = voice(dir);
    const std::string amr = editor_test::amr(dir, "tone.amr", 7.3);
    // As the recorder makes it.
    const std::string m4a = dir.file("voice.m4a");
    ASSERT_TRUE(test::run({"ffmpeg", "-nostdin", "-v", "error", "-i", wav, "-c:a", "aac", "-b:a", "64k", "-f", "ipod", m4a}));
    const std::string background = dir.file("background.wav");
    ASSERT_TRUE(test::makeMedia("aevalsrc=0.2*sin(2*PI*330*t)|0.1*sin(2*PI*523*t):s=22050:d=5",
                                {"-c:a", "pcm_s16le"}, background));
    struct Case {
        const char *name;
        std::function<std::string()> output;
        const char *md5;
    };
    const Case cases[] = {
        {"AudioToMp3 of a WAV", [&] { return convert(std::make_shared<AudioToMp3>(), wav); },
         "7045302d496e206f3b51fbf6b605dec1"},
        {"AmrToMp3", [&] { return convert(std::make_shared<AmrToMp3>(), amr); },
         "b29cba59107ada36a582a69f7d922964"},
        {"voice change 0.75 to WAV", [&] { return edit(voiceChange(std::make_shared<EditorToWAV>(), 0.75f), wav); },
         "ddfd20c5ba93a2d81ecad30bc0821d09"},
        {"voice change 1.5 of an AMR to WAV", [&] { return edit(voiceChange(std::make_shared<EditorToWAV>(), 1.5f), amr); },
         "7dc80420a89b044698b39333fa32e0ee"},
        {"voice change 1.25 to MP3", [&] { return edit(voiceChange(std::make_shared<EditorToMP3>(), 1.25f), wav); },
         "85bdbe92b0236509e51b09ad55409973"},
        {"voice change 0.75 to M4A, the whole file",
         [&] { return edit(voiceChange(std::make_shared<EditorToM4A>(), 0.75f), wav, fileChecksum); },
         "a941ecfadbe94ec190fb7b3b5ecdb158"},
        {"voice change 1.5 to AMR", [&] { return edit(voiceChange(std::make_shared<EditorToAMR>(), 1.5f), wav); },
         "42335ec0558303ea38b43cd1e9b992d4"},
        {"trim and volume to MP3", [&] { return edit(trimAndVolume(std::make_shared<EditorToMP3>()), wav); },
         "c9821187d4ede4700ffba6eea46953ad"},
        {"trim and volume of an M4A to WAV, the whole file",
         [&] { return edit(trimAndVolume(std::make_shared<EditorToWAV>()), m4a, fileChecksum); },
         "d4a07b42b1a8d0af00443339d87553af"},
        {"trim and volume of an M4A to AIFF, the whole file",
         [&] { return edit(trimAndVolume(std::make_shared<EditorToAIFF>()), m4a, fileChecksum); },
         "920ae23f3bdc6badb6c4701aed105bbc"},
        {"a background under an M4A at another speed to WAV",
         [&] { return edit(backgroundAndSpeed(std::make_shared<EditorToWAV>(), background), m4a); },
         "16bb59df671d02a24a7b2f6c3c120cb3"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.output(), c.md5) << c.name;
}

} // namespace
