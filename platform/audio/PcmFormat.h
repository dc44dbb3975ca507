#pragma once

// The one sample format of the audio layer: interleaved signed 16-bit PCM in host byte order.
struct PcmFormat {
    int sampleRate = 0;
    int channels = 0;

    int bytesPerFrame() const { return 2 * channels; }
    bool valid() const { return sampleRate > 0 && channels > 0 && channels <= 8; }
    bool operator==(const PcmFormat &) const = default;
};
