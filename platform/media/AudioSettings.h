#pragma once

// What an asset writer's audio input encodes: the input is always mono signed 16-bit PCM at
// `sampleRate`; the output is one channel (mono layout) at the same rate in one of these
// formats.
struct AudioSettings {
    enum class Format { AAC, AppleLossless, LinearPCM };

    Format format = Format::LinearPCM;
    int sampleRate = 44100;
    // AAC only: the encoder's bit rate in bits per second.
    int bitRate = 0;
    // Linear PCM only: 16-bit samples in big-endian (AIFF) or little-endian (WAV) order.
    bool bigEndian = false;
};
