#pragma once

#include <string>

struct AVFormatContext;

// The exact playing length of a media file's audio, in seconds. Containers that state their
// length (MP4/M4A, CAF, WAV, AIFF, MP3 with a VBR tag) are believed as far as the file can hold
// it (Apple Lossless in CAF counts the packets that lie whole in the file, PCM the frames from
// its first packet to the end of the file, MP4 the packets of its sample table up to the first
// that the file does not hold whole, since a damaged header field can claim days and a file cut
// short keeps an index written before its audio); FLAC's stated length is believed when its
// last frame is whole and ends there, and otherwise, like files whose length FFmpeg can only
// estimate from the bit rate (ADTS, MP3 without a tag), every audio packet is counted.
// Files that cannot be opened, or have no audio, measure 0. Results are cached by path, size
// and modification time. Safe to call from any thread.
class ExactDuration {
public:
    static double of(const std::string &path);
    // The same for a file its caller has opened as input and read nothing from yet: it is not
    // opened (and its index built) once more. Reads from input.
    static double of(const std::string &path, AVFormatContext *input);
    // The measurement itself, without the cache.
    static double measure(const std::string &path);
};
