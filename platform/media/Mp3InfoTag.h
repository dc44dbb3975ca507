#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The Xing tag with LAME's extension that the first frame of an MP3 recording carries: frame
// count, stream bytes, the 100-entry seek table, the music length and two checksums. The encoder
// writes it when the recording finishes; a recording cut short (a crash, a full disk) has the
// one written while it ran (Mp3Encoder keeps it current), or an empty frame.
//
// repair() cuts the file after its last whole frame and computes the tag's counts, seek table
// and checksums from the frames the file holds, exactly as the encoder computes them at its end.
// The encoder's settings (quality, delay, filters) are kept from the tag the file has; a file
// whose first frame is still empty gets the Xing part alone.
class Mp3InfoTag {
public:
    // The whole frames of a file: where the last one ends and how many follow the tag's frame.
    struct Frames {
        uint64_t end = 0;
        uint32_t audioFrames = 0;
        int sampleRate = 0;
        int samplesPerFrame = 0;
    };

    // On the recording open for reading and writing; false with the reason when it cannot.
    // totalSamples, when known, is the length of the recorded audio, from which the tag's padding
    // (the samples of the last frame after it) is computed; otherwise it keeps the tag's.
    static bool repair(int fd, std::string *reason, std::optional<int64_t> totalSamples = std::nullopt);
    // Walks the file's frames from its first; nullopt when it does not begin with an MP3 frame.
    static std::optional<Frames> wholeFrames(int fd);
    // The length in bytes of the frame whose 4-byte header is at h, or 0 when h is no header.
    static uint32_t frameLength(const uint8_t *h);
};
