#pragma once

#include "platform/media/AudioEncoder.h"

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
class AmrWriter final : public AudioEncoder {
public:
    static constexpr int kFrameSamples = 160;

    AmrWriter() = default;
    ~AmrWriter() override;
    AmrWriter(const AmrWriter &) = delete;
    AmrWriter &operator=(const AmrWriter &) = delete;

    // Creates the encoder, creates (truncates) the file and writes the header.
    bool open(const std::string &path);
    bool write(const int16_t *samples, size_t count) override;
    // Closes the file, then releases the encoder; false when the file could not be completed.
    bool close() override;

    bool isOpen() const override { return file_ != nullptr; }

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
    size_t samplesSinceSync_ = 0;
};
