#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Reads and decodes an AMR-NB file in the single-channel storage format ("#!AMR\n", then frames
// of 20 ms, each a table-of-contents byte and the speech bytes of its mode) into 16-bit mono
// samples at 8000 Hz, in chunks of up to 10 frames (200 ms).
//
// open() checks the header and walks the table-of-contents bytes once to count the frames and
// index them, so lengths, positions and seeks count real 20 ms frames in every mode (4.75 kbit/s
// recordings with 13-byte frames as well as 12.2 kbit/s files with 32-byte frames from other
// devices). Bytes after the last whole frame (a file cut inside a frame) are ignored and reported
// by truncated().
//
// Time:
//   duration()        whole seconds of frames (integer part of frames / 50);
//   playerDuration()  duration() + 0.6 s, the length a player shows;
//   currentTime()     the read position: frames read (or sought) / 50 seconds;
//   seek(t)           to the frame at t seconds; a t below 0 or beyond playerDuration() means
//                     the start.
// For a 4.75 kbit/s file these are the numbers of 650 bytes a second.
//
// One thread at a time: a player that reads on its audio thread and seeks from another needs a
// lock of its own around the reader.
class AmrReader {
public:
    static constexpr int kFrameSamples = 160;
    static constexpr int kChunkFrames = 10;
    static constexpr int kChunkSamples = kFrameSamples * kChunkFrames;
    static constexpr int kFramesPerSecond = 50;
    using Chunk = std::array<int16_t, kChunkSamples>;

    AmrReader() = default;
    ~AmrReader();
    AmrReader(const AmrReader &) = delete;
    AmrReader &operator=(const AmrReader &) = delete;

    // Whether the file begins with the storage format's header, whatever its name.
    static bool isAmrFile(const std::string &path);
    // Opens the file, reads the header and indexes the frames; the read position is the first
    // frame. False, with error() set and nothing kept open, for a file that cannot be opened,
    // is shorter than the header or does not begin with "#!AMR\n".
    bool open(const std::string &path);
    // Releases the decoder, then closes the file.
    void close();

    // Reads the next chunk: clears all 1600 samples, then decodes up to 10 frames into them.
    // Answers the number of frames decoded (frames × 160 samples are valid); 0 at the end of
    // the data or when the reader is not open.
    int readChunk(Chunk &samples);
    void seek(double seconds);

    bool isOpen() const { return file_ != nullptr; }
    const std::string &error() const { return error_; }
    int64_t frameCount() const { return frameCount_; }
    int64_t position() const { return position_; }
    bool truncated() const { return truncated_; }
    double duration() const;
    double playerDuration() const;
    double currentTime() const;

    // The speech bytes after the table-of-contents byte, by frame type (toc >> 3) & 15.
    static int speechBytes(uint8_t toc);

private:
    // Reads one frame into frame_; answers its size, 0 at the end of the data.
    int readFrame();
    void seekFrame(int64_t frame);
    bool indexFrames();

    // One entry per second of frames: the data offset of frames 0, 50, 100, ...
    static constexpr int kIndexStride = kFramesPerSecond;

    void *decoder_ = nullptr;
    FILE *file_ = nullptr;
    long headerSize_ = 0;
    int64_t dataSize_ = 0;
    int64_t frameCount_ = 0;
    int64_t position_ = 0;
    bool truncated_ = false;
    std::vector<int64_t> index_;
    std::array<uint8_t, 32> frame_{};
    std::string error_;
};
