#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads a 16-bit PCM WAV file as mono samples at a given rate: channels are averaged, the rate
// is converted by linear interpolation. For bundled sounds and files played as the microphone.
class WavFile {
public:
    static bool read(const std::string &path, int sampleRate, std::vector<int16_t> &samples, std::string *error);
};
