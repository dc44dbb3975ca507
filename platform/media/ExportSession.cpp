/*
 * Answers which containers an export could produce. A list imposed under the mutex wins; otherwise
 * only the 640x480 preset, with libx264 and aac encoders found, yields "mp4" and "mov", each kept
 * when FFmpeg knows its format.
 */
#include "platform/media/ExportSession.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <mutex>

namespace {

std::mutex mutex;
// Nullopt runs the real check; an imposed empty list answers no types.
std::optional<std::vector<std::string>> imposed;

} // namespace

std::vector<std::string> ExportSession::supportedFileTypes(const Asset &, const std::string &preset)
{
    {
        std::lock_guard lock(mutex);
        if (imposed)
            return *imposed;
    }
    if (preset != kPreset640x480 || !avcodec_find_encoder_by_name("libx264") || !avcodec_find_encoder_by_name("aac"))
        return {};
    std::vector<std::string> types;
    for (const char *name : {"mp4", "mov"})
        if (av_guess_format(name, nullptr, nullptr))
            types.emplace_back(name);
    return types;
}

void ExportSession::overrideSupportedFileTypes(std::optional<std::vector<std::string>> types)
{
    std::lock_guard lock(mutex);
    imposed = std::move(types);
}
