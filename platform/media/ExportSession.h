#pragma once

#include "platform/media/Asset.h"

#include <optional>
#include <string>
#include <vector>

// The export check of the movie conversions: which movie containers an export of an asset at a
// preset could produce. The answer is the container names an AssetWriter takes: "mp4" (MPEG-4)
// and "mov" (QuickTime), each listed when this FFmpeg has its muxer and the H.264 (libx264)
// and AAC encoders; nothing for a preset other than "640x480". Tests can impose an answer.
class ExportSession {
public:
    static constexpr const char *kPreset640x480 = "640x480";

    static std::vector<std::string> supportedFileTypes(const Asset &asset, const std::string &preset);
    // Makes supportedFileTypes answer `types` (none: back to the real check).
    static void overrideSupportedFileTypes(std::optional<std::vector<std::string>> types);
};
