#pragma once

#include "platform/media/RecordingJournal.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Writes an AMR-NB file in the single-channel storage format: the header "#!AMR\n", then one
// 13-byte frame of mode 4.75 kbit/s (table-of-contents byte 0x04 and 12 bytes of speech bits) for
// every 160 samples (20 ms at 8000 Hz), back to back.
//
// Samples are 16-bit mono at 8000 Hz. Before encoding each sample is doubled, saturating at the
// 16-bit limits (amplify()). write() encodes every whole frame it can make; samples that do not
// fill a frame wait for the next write(), so buffer sizes that are not multiples of 160 lose
// nothing. close() drops a last remainder shorter than a frame (under 20 ms).
//
// Every failure (file not created, short write, encoder error) returns false with error() set and
// stops further writing; the file keeps the whole frames written before. One thread at a time.
class AmrWriter {
public:
    static constexpr int kFrameSamples = 160;

    AmrWriter() = default;
    ~AmrWriter();
    AmrWriter(const AmrWriter &) = delete;
    AmrWriter &operator=(const AmrWriter &) = delete;

    // Makes the next open() durable: every write() hands its frames to the file, synced to the
    // disk about once a second, and journal marks the file until close() completes it.
    void setJournal(RecordingJournal *journal) { journal_ = journal; }
    // Creates the encoder, creates (truncates) the file and writes the header.
    bool open(const std::string &path);
    bool write(const int16_t *samples, size_t count);
    // Closes the file, then releases the encoder; false when the file could not be completed.
    bool close();

    bool isOpen() const { return file_ != nullptr; }
    const std::string &error() const { return error_; }

    // The level rule applied to every sample before encoding: 2 × sample, saturated.
    static int16_t amplify(int16_t sample);

private:
    bool encode(const int16_t *samples, size_t count);
    bool encodeFrame(int16_t *frame);
    bool fail(const std::string &message);
    bool persist(size_t samples);
    void release();

    void *encoder_ = nullptr;
    FILE *file_ = nullptr;
    std::string path_;
    std::array<int16_t, kFrameSamples> pending_{};
    size_t pendingCount_ = 0;
    std::array<unsigned char, 32> frame_{};
    std::string error_;
    RecordingJournal *journal_ = nullptr;
    size_t samplesSinceSync_ = 0;
};
