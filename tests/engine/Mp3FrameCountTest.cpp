// The frames of an MP3 stream counted as it is written, in pieces that end anywhere, are the whole
// frames a walk of the file written so far finds.
#include "engine/Mp3Encoder.h"
#include "platform/core/FileOps.h"
#include "platform/media/Mp3FrameCount.h"
#include "platform/media/Mp3InfoTag.h"
#include "tests/support/TestSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// The whole frames of the first `length` bytes of stream, as a walk of such a file finds them.
std::optional<HeldAudio::Packets> walked(const std::string &stream, size_t length, const std::string &path)
{
    test::writeFile(path, stream.substr(0, length));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const auto frames = Mp3InfoTag::wholeFrames(fd);
    ::close(fd);
    if (!frames)
        return length == 0 ? std::optional(HeldAudio::Packets{}) : std::nullopt;
    return HeldAudio::Packets{frames->end, frames->audioFrames};
}

} // namespace

TEST(Mp3FrameCount, FramesCountedAsTheyAreWrittenInAnyPiecesAreTheWholeFramesOfTheFileSoFar)
{
    test::TempDir dir;
    const std::string path = dir.file("tone.mp3");
    {
        Mp3Encoder mp3(88200);
        ASSERT_TRUE(mp3.open(path, 44100));
        const auto tone = test::tone(440, 44100, 1, 44100);
        ASSERT_TRUE(mp3.write(tone.data(), tone.size()));
        ASSERT_TRUE(mp3.close());
    }
    const std::string stream = FileOps::readFile(path).value_or("");
    ASSERT_GT(stream.size(), 4000u);
    const auto *bytes = reinterpret_cast<const uint8_t *>(stream.data());
    for (const size_t piece : {1, 2, 3, 5, 417, 1000, 4096}) {
        SCOPED_TRACE(piece);
        Mp3FrameCount count;
        EXPECT_EQ(count.wholeFrames(), walked(stream, 0, dir.file("part.mp3")));
        // Checked after every piece near the start, then at pieces far enough apart to stay quick.
        for (size_t at = 0, checked = 0; at < stream.size(); at += piece) {
            const size_t size = std::min(piece, stream.size() - at);
            count.add(bytes + at, size);
            if (at + size < 1200 || at + size >= checked + 997 || at + size == stream.size()) {
                checked = at + size;
                ASSERT_EQ(count.wholeFrames(), walked(stream, at + size, dir.file("part.mp3"))) << at + size;
            }
        }
    }
    Mp3FrameCount notFrames;
    notFrames.add(reinterpret_cast<const uint8_t *>("voicerec"), 8);
    EXPECT_EQ(notFrames.wholeFrames(), std::nullopt);
}
