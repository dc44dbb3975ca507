#include "platform/core/FileOps.h"
#include "platform/media/AudioFileDecoder.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// The whole file decoded by the ffmpeg command line, mono 16-bit: the reference every player
// agrees with (the encoder's delay and padding that a LAME tag states are dropped).
std::vector<int16_t> referenceDecode(const std::string &path)
{
    const test::TempDir dir;
    const std::string raw = dir.file("reference.raw");
    if (!test::run({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "s16le", "-ac", "1", raw}))
        return {};
    const std::string bytes = FileOps::readFile(raw).value_or("");
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

std::vector<int16_t> readFrom(const std::string &path, int64_t frame, size_t count)
{
    AudioFileDecoder decoder;
    std::vector<int16_t> out(count);
    if (!decoder.open(path, nullptr))
        return {};
    if (frame >= 0)
        decoder.seek(frame);
    size_t got = 0;
    for (long n; got < count && (n = decoder.read(out.data() + got, count - got)) > 0;)
        got += size_t(n);
    out.resize(got);
    return out;
}

} // namespace

// MP3 files land exactly on the asked sample against the reference decoding, whatever their
// rate, bit-rate mode and tag: the encoder's delay and the tag frame are accounted the same way
// after a seek as from the start, and the samples after a seek are the reference's own (at low
// rates a frame borrows data from frames well over 0.25 s before it).
TEST(Mp3Seek, LandsOnTheExactSampleOfTheReference)
{
    struct Case {
        int rate;
        std::vector<std::string> mode;
        bool tagged;
    };
    std::vector<Case> cases;
    for (const int rate : {8000, 22050, 44100})
        for (const auto &mode : {std::vector<std::string>{"-b:a", "32k"}, std::vector<std::string>{"-q:a", "4"}})
            for (const bool tagged : {true, false})
                cases.push_back({rate, mode, tagged});
    test::TempDir dir;
    for (const auto &c : cases) {
        const std::string name = std::to_string(c.rate) + (c.mode[0] == "-b:a" ? "-cbr" : "-vbr") + (c.tagged ? "-tag" : "") + ".mp3";
        SCOPED_TRACE(name);
        const std::string path = dir.file(name);
        std::vector<std::string> options{"-ac", "1", "-ar", std::to_string(c.rate), "-c:a", "libmp3lame", "-write_xing",
                                         c.tagged ? "1" : "0"};
        options.insert(options.end(), c.mode.begin(), c.mode.end());
        ASSERT_TRUE(test::makeMedia("aevalsrc=0.4*sin(2*PI*(300+200*t)*t)+0.1*sin(2*PI*1234*t):d=5", options, path));
        const auto reference = referenceDecode(path);
        ASSERT_GT(reference.size(), size_t(4 * c.rate));
        const auto whole = readFrom(path, -1, reference.size() + 10000);
        EXPECT_EQ(whole.size(), reference.size());
        EXPECT_TRUE(whole == reference) << "read from the start";
        for (const double seconds : {0.0, 0.01, 1.2345, 3.9}) {
            const auto frame = int64_t(seconds * c.rate);
            const auto part = readFrom(path, frame, 2000);
            ASSERT_EQ(part.size(), 2000u) << "at " << seconds;
            const auto differs = std::mismatch(part.begin(), part.end(), reference.begin() + frame).first;
            EXPECT_EQ(differs, part.end()) << "at " << seconds << " s, from sample " << (differs - part.begin());
        }
    }
}
