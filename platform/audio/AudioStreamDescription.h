#pragma once

#include <cstdint>

// What a recording is made of, as a recorder format describes it: the sample rate, the coding
// and its flags, and the packet and frame layout. The input queue always delivers 16-bit mono
// PCM at sampleRate; the coding tells the audio-file writer what to encode.
enum class AudioFormatID : uint32_t {
    None = 0,
    LinearPCM,
    MPEG4AAC,
    AppleLossless,
};

namespace AudioFormatFlags {
// Linear PCM.
constexpr uint32_t isBigEndian = 2;
constexpr uint32_t isSignedInteger = 4;
constexpr uint32_t isPacked = 8;
// AAC: the low-complexity object type.
constexpr uint32_t aacLowComplexity = 2;
// Apple Lossless: 16-bit source data.
constexpr uint32_t alac16BitSourceData = 1;
} // namespace AudioFormatFlags

struct AudioStreamDescription {
    double sampleRate = 0;
    AudioFormatID formatID = AudioFormatID::None;
    uint32_t formatFlags = 0;
    uint32_t bytesPerPacket = 0;
    uint32_t framesPerPacket = 0;
    uint32_t bytesPerFrame = 0;
    uint32_t channelsPerFrame = 0;
    uint32_t bitsPerChannel = 0;
    uint32_t reserved = 0;

    // Mono signed 16-bit packed PCM, one frame per packet.
    static AudioStreamDescription linearPCM(double sampleRate, bool bigEndian = false)
    {
        using namespace AudioFormatFlags;
        return {sampleRate, AudioFormatID::LinearPCM, isSignedInteger | isPacked | (bigEndian ? isBigEndian : 0u),
                2, 1, 2, 1, 16, 0};
    }
    // Mono coded audio in packets of a fixed number of frames.
    static AudioStreamDescription coded(double sampleRate, AudioFormatID format, uint32_t flags, uint32_t framesPerPacket)
    {
        return {sampleRate, format, flags, 0, framesPerPacket, 0, 1, 0, 0};
    }
};
