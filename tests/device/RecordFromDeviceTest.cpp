#include "engine/M4ARecorder.h"
#include "engine/WAVRecorder.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/WavFile.h"
#include "tests/engine/RecorderFixture.h"
#include "tests/support/TestSupport.h"

#include <QThread>
#include <gtest/gtest.h>

namespace {
constexpr int rate = 44100;

// Averages of ten samples: enough to find the lag of speech cheaply.
std::vector<int16_t> decimated(const std::vector<int16_t> &samples)
{
    std::vector<int16_t> out(samples.size() / 10);
    for (size_t i = 0; i < out.size(); ++i) {
        int sum = 0;
        for (size_t j = 0; j < 10; ++j)
            sum += samples[i * 10 + j];
        out[i] = int16_t(sum / 10);
    }
    return out;
}

// How well the recording holds the fixture: the normalised correlation of the fixture's middle
// (the server may drop the first milliseconds of a stream) at the best lag, found coarsely on
// decimated signals and then sample by sample around it.
double match(const std::vector<int16_t> &fixture, const std::vector<int16_t> &recording)
{
    const std::vector<int16_t> middle(fixture.begin() + long(fixture.size() / 5), fixture.end() - long(fixture.size() / 5));
    const auto coarse = decimated(middle);
    const auto heard = decimated(recording);
    size_t bestLag = 0;
    double best = -1;
    for (size_t lag = 0; lag + coarse.size() <= heard.size(); ++lag) {
        const std::vector<int16_t> window(heard.begin() + long(lag), heard.begin() + long(lag + coarse.size()));
        const double c = test::correlationPeak(coarse, window, 0);
        if (c > best) {
            best = c;
            bestLag = lag;
        }
    }
    const size_t from = bestLag * 10 > 20 ? bestLag * 10 - 20 : 0;
    return test::correlationPeak(middle, {recording.begin() + long(from), recording.end()}, 40);
}
} // namespace

// The private server's null sink plays the speech; its microphone ("mic", remapped from the
// sink's monitor) hears it; two recorders take it through the real PulseAudio input.
TEST(RecordFromDevice, RecordsWhatTheMicrophoneHearsIntoWavAndM4a)
{
    test::TempDir dir;
    const std::string speech = dir.file("speech.wav");
    ASSERT_TRUE(test::run({"espeak-ng", "-w", dir.file("voice.wav"), "The quick brown fox jumps over the lazy dog."}));
    ASSERT_TRUE(test::run({"ffmpeg", "-nostdin", "-loglevel", "error", "-i", dir.file("voice.wav"), "-ar", "44100", "-ac",
                           "1", "-c:a", "pcm_s16le", speech}));
    std::vector<int16_t> fixture;
    std::string error;
    ASSERT_TRUE(WavFile::read(speech, rate, fixture, &error)) << error;

    auto wav = Recorder::create<WAVRecorder>();
    auto m4a = Recorder::create<M4ARecorder>();
    wav->start();
    m4a->start();
    ASSERT_TRUE(wav->recording()) << wav->lastError();
    ASSERT_TRUE(m4a->recording()) << m4a->lastError();
    EXPECT_EQ(AudioSession::shared().preferredInput(), "mic");
    QThread::msleep(300);
    ASSERT_TRUE(test::run({"paplay", "-d", "null", speech}));
    QThread::msleep(500);
    wav->stop();
    m4a->stop();

    for (const Recorder *recorder : {static_cast<Recorder *>(wav.get()), static_cast<Recorder *>(m4a.get())}) {
        test::DecodedAudio decoded;
        ASSERT_TRUE(test::decodeAudio(recorder->audioURL(), decoded)) << recorder->audioURL();
        EXPECT_EQ(decoded.sampleRate, rate);
        ASSERT_GT(decoded.samples.size(), fixture.size() / 2);
        EXPECT_GT(match(fixture, decoded.samples), 0.9) << recorder->format();
    }
}
