/*
 * Walks the frame headers of an MP3 stream across the pieces it is written in. It keeps only the
 * last three bytes to read a header split between pieces, and answers where the last whole frame
 * ends.
 */
#include "platform/media/Mp3FrameCount.h"

#include "platform/media/Mp3InfoTag.h"

#include <algorithm>

void Mp3FrameCount::add(const uint8_t *bytes, size_t size)
{
    const uint64_t start = written_;
    written_ += size;
    // A header not read yet begins at most three bytes before this piece: in the tail.
    const auto byteAt = [&](uint64_t at) { return at >= start ? bytes[at - start] : tail_[at + tail_.size() - start]; };
    while (!notFrames_ && next_ + 4 <= written_) {
        const uint8_t header[4] = {byteAt(next_), byteAt(next_ + 1), byteAt(next_ + 2), byteAt(next_ + 3)};
        const uint32_t length = Mp3InfoTag::frameLength(header);
        // Once a header does not parse, counting stops for good and later pieces are not read.
        notFrames_ = length == 0;
        if (notFrames_)
            break;
        lastEnd_ = next_;
        next_ += length;
        ++frames_;
    }
    // Only a piece's last three bytes can reach the tail; a shorter piece shifts older bytes
    // along.
    for (size_t i = size > tail_.size() ? size - tail_.size() : 0; i < size; ++i) {
        std::rotate(tail_.begin(), tail_.begin() + 1, tail_.end());
        tail_.back() = bytes[i];
    }
}

std::optional<HeldAudio::Packets> Mp3FrameCount::wholeFrames() const
{
    if (written_ == 0)
        return HeldAudio::Packets{};
    const bool lastWhole = next_ <= written_;
    // If the last header read promises more bytes than were written, that frame is not whole. It
    // is left out, and lastEnd_, its start, is where the whole frames end.
    const uint32_t whole = lastWhole ? frames_ : frames_ - std::min<uint32_t>(frames_, 1);
    if (notFrames_ || whole == 0)
        return std::nullopt;
    // One less than the whole frames, because the first frame is the tag's.
    return HeldAudio::Packets{lastWhole ? next_ : lastEnd_, whole - 1};
}
