#pragma once

#include "platform/media/HeldAudio.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

// Counts the whole frames of an MP3 stream as it is written, so a pause knows them without
// reading the file back. LAME hands over what its bit reservoir has finished, which can end inside
// a frame, so a frame's header may come in two pieces and a frame is whole only once its last byte
// has come. The stream's first frame is its tag's; the frames after it are the audio frames.
class Mp3FrameCount {
public:
    void add(const uint8_t *bytes, size_t size);
    // Where the last whole frame ends and how many audio frames there are (none before anything
    // was written); nullopt when the bytes written are not frames, or not even the tag's is whole.
    std::optional<HeldAudio::Packets> wholeFrames() const;

private:
    uint64_t written_ = 0;
    uint64_t next_ = 0;     // where the header of the frame after those read begins
    uint64_t lastEnd_ = 0;  // where the frame before the last read ends
    uint32_t frames_ = 0;   // frames whose header was read, the tag's among them
    bool notFrames_ = false;
    std::array<uint8_t, 3> tail_{}; // the last bytes written, for a header in two pieces
};
