#pragma once

#include "platform/media/AssetReader.h"

#include <string>
#include <vector>

namespace test {

// A whole media file decoded by the asset reader: mono 16-bit at the given rate (empty when it
// cannot be read). Shared by the media and engine tests.
inline std::vector<int16_t> decodeAll(const std::string &path, int rate)
{
    AssetReader reader(Asset::withPath(path), rate);
    std::vector<int16_t> out;
    if (reader.startReading())
        while (auto buffer = reader.copyNextSampleBuffer())
            out.insert(out.end(), buffer->samples.begin(), buffer->samples.end());
    return out;
}

} // namespace test
