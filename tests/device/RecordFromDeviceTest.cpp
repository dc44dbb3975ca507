/*
 * Plays synthesized speech into the private server's null sink while a WAV recorder and an M4A
 * recorder, both started beforehand, capture it from the microphone input. Each resulting file is
 * then decoded and compared with the speech file itself. The check is on sample rate, on a minimum
 * length and on how closely the decoded audio matches the fixture.
 */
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

} // namespace

// The private server's null sink plays the speech; its microphone ("mic", remapped from the
// sink's monitor) hears it; two recorders take it through the real PulseAudio input.
TEST(RecordFromDevice, RecordsWhatTheMicrophoneHearsIntoWavAndM4a)
{
    test::TempDir dir;
    const std::string speech = dir.file("speech.wav");
    ASSERT_TRUE(test::makeSpeech("The quick brown fox jumps over the lazy dog.", {"-ar", "44100", "-ac", "1", "-c:a", "pcm_s16le"},
                                 speech));
    std::vector<int16_t> fixture;
    std::string error;
    ASSERT_TRUE(WavFile::read(speech, rate, fixture, &error)) << error;

    auto wav = Recorder::create<WAVRecorder>();
    auto m4a = Recorder::create<M4ARecorder>();
    wav->start();
    m4a->start();
    ASSERT_TRUE(wav->recording()) << wav->error();
    ASSERT_TRUE(m4a->recording()) << m4a->error();
    // Both recorders open the session's preferred input, so it must be the microphone that hears
    // the null sink.
    EXPECT_EQ(AudioSession::shared().preferredInput(), "mic");
    // The 300 ms before playback and 500 ms after it leave room for both inputs to start and for
    // the microphone's latency, so the recordings can hold the whole speech.
    QThread::msleep(300);
    ASSERT_TRUE(test::run({"paplay", "-d", "null", speech}));
    QThread::msleep(500);
    wav->stop();
    m4a->stop();

    for (const Recorder *recorder : {static_cast<Recorder *>(wav.get()), static_cast<Recorder *>(m4a.get())}) {
        test::DecodedAudio decoded;
        ASSERT_TRUE(test::decodeAudio(recorder->audioURL(), decoded)) << recorder->audioURL();
        EXPECT_EQ(decoded.sampleRate, rate);
        // Half the fixture's length is only a floor. Whether the speech is actually there is
        // decided by the match score below, which must exceed 0.9 for each format.
        ASSERT_GT(decoded.samples.size(), fixture.size() / 2);
        EXPECT_GT(test::middleMatch(fixture, decoded.samples), 0.9) << recorder->format();
    }
}
