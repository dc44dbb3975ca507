#pragma once

#include "engine/AmrWriter.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <numbers>
#include <span>
#include <string>
#include <vector>

// AMR files for the tests of the engine and the screens above it. A header of its own, so that
// only the tests that link the engine take it in.
namespace test {

// Writes 8000 Hz mono samples to a new AMR file at path (the writer doubles every sample);
// a failure fails the test.
inline void writeAmr(const std::string &path, std::span<const int16_t> samples)
{
    AmrWriter writer;
    EXPECT_TRUE(writer.open(path) && writer.write(samples.data(), samples.size()) && writer.close()) << path;
}

// An AMR file of a 300 Hz tone of amplitude 6000, the given seconds long (50 frames a second).
inline void makeAmr(const std::string &path, double seconds)
{
    std::vector<int16_t> samples(size_t(std::lround(seconds * 8000)));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(6000 * std::sin(2 * std::numbers::pi * 300 * double(i) / 8000));
    writeAmr(path, samples);
}

} // namespace test
