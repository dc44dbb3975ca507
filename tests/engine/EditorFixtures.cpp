/*
 * Makes the editor tests' input files and measures what the editor writes back. constant and tone
 * generate 16-bit PCM files from an ffmpeg aevalsrc expression through test::makeMedia. amr
 * encodes a 300 Hz sine at 8000 Hz with the app's own AmrWriter. wavSamples reads a WAV file's
 * samples back, and level, rms and frequency measure spans given in seconds, turned into sample
 * indices by rate, so each span must lie inside the samples. run drives an Editor job to its end
 * and records its progress.
 */
#include "tests/engine/EditorFixtures.h"

#include "engine/AmrWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>

namespace editor_test {

std::string constant(const test::TempDir &dir, const std::string &name, double level, double seconds, int rate)
{
    const std::string path = dir.file(name);
    // The expression is the level itself, so every sample holds that one value, which is what
    // makes level() after an edit exact.
    const std::string source = "aevalsrc=" + std::to_string(level) + ":s=" + std::to_string(rate) + ":d=" + std::to_string(seconds);
    EXPECT_TRUE(test::makeMedia(source, {"-c:a", "pcm_s16le"}, path));
    return path;
}

std::string tone(const test::TempDir &dir, const std::string &name, double seconds, double frequency,
                 double amplitude, const std::vector<std::string> &codec)
{
    const std::string path = dir.file(name);
    const std::string source = "aevalsrc=" + std::to_string(amplitude) + "*sin(2*PI*" + std::to_string(frequency) +
                               "*t):s=44100:d=" + std::to_string(seconds);
    EXPECT_TRUE(test::makeMedia(source, codec, path));
    return path;
}

std::string amr(const test::TempDir &dir, const std::string &name, double seconds)
{
    // For example, 2 s gives 16000 samples; the amplitude of 6000 is about 0.18 of full scale.
    std::vector<int16_t> samples(size_t(seconds * 8000));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(6000 * std::sin(2 * std::numbers::pi * 300 * double(i) / 8000));
    AmrWriter writer;
    const std::string path = dir.file(name);
    EXPECT_TRUE(writer.open(path) && writer.write(samples.data(), samples.size()) && writer.close());
    return path;
}

std::vector<int16_t> wavSamples(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    // Takes the first "data" anywhere in the file and skips its 8-byte chunk header. It reads
    // everything after that up to the end of the file, whatever size the chunk states, and drops
    // an odd trailing byte in the division by 2.
    const size_t data = bytes.find("data");
    if (data == std::string::npos)
        return {};
    std::vector<int16_t> samples((bytes.size() - data - 8) / 2);
    std::memcpy(samples.data(), bytes.data() + data + 8, samples.size() * 2);
    return samples;
}

double level(const std::vector<int16_t> &s, double from, double to, int rate)
{
    double sum = 0;
    // From 0.5 s to 1.5 s at 44100 Hz, this covers samples 22050 up to 66149.
    const size_t a = size_t(from * rate), b = size_t(to * rate);
    for (size_t i = a; i < b; ++i)
        sum += s[i];
    return sum / double(b - a) / 32768;
}

double rms(const std::vector<int16_t> &s, double from, double to, int rate)
{
    const size_t a = size_t(from * rate), b = size_t(to * rate);
    return test::rms(std::span(s).subspan(a, b - a)) / 32768;
}

double frequency(const std::vector<int16_t> &s, double from, double to, int rate)
{
    int crossings = 0;
    const size_t a = size_t(from * rate), b = size_t(to * rate);
    // Each full cycle changes sign twice, so a 440 Hz tone over 1 s gives about 880 crossings,
    // which becomes 440 Hz. A zero sample counts as positive.
    for (size_t i = a + 1; i < b; ++i)
        crossings += (s[i - 1] < 0) != (s[i] < 0);
    return crossings / 2.0 / (to - from);
}

Outcome run(const std::shared_ptr<Editor> &job, const std::string &source)
{
    Outcome outcome;
    job->convertWithUrl(source);
    // The predicate samples progress on each poll, so the vector holds its whole course; one more
    // sample is taken after the job finishes.
    EXPECT_TRUE(test::runLoopUntil([&] {
        outcome.progress.push_back(job->progress());
        return job->finished();
    }, std::chrono::seconds(60)));
    outcome.progress.push_back(job->progress());
    test::runLoopFor(std::chrono::milliseconds(20));
    outcome.cancelled = job->cancelled();
    outcome.error = job->error();
    for (size_t i = 1; i < outcome.progress.size(); ++i)
        EXPECT_LE(outcome.progress[i - 1], outcome.progress[i]);
    EXPECT_LE(outcome.progress.back(), 1.0f);
    if (!outcome.error && !outcome.cancelled) {
        EXPECT_EQ(outcome.progress.back(), 1.0f);
    }
    return outcome;
}

} // namespace editor_test
