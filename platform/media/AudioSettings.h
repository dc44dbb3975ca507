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

    static AudioSettings aac(int sampleRate, int bitRate) { return {Format::AAC, sampleRate, bitRate, false}; }
    static AudioSettings appleLossless(int sampleRate) { return {Format::AppleLossless, sampleRate, 0, false}; }
    static AudioSettings linearPCM(int sampleRate, bool bigEndian) { return {Format::LinearPCM, sampleRate, 0, bigEndian}; }
};
