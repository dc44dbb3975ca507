#pragma once

#include "platform/media/MediaTime.h"

#include <cstdint>
#include <vector>

// A run of mono signed 16-bit samples (native byte order, little-endian on every supported
// machine) taken from a reader, owned and writable by whoever holds it.
struct SampleBuffer {
    std::vector<int16_t> samples;
    int sampleRate = 0;
    // The timeline index of the first sample; the presentation time is first / rate.
    int64_t firstSample = 0;

    MediaTime presentationTime() const { return MediaTime::make(firstSample, sampleRate); }
    uint8_t *data() { return reinterpret_cast<uint8_t *>(samples.data()); }
    uint32_t byteCount() const { return uint32_t(samples.size() * sizeof(int16_t)); }
};
