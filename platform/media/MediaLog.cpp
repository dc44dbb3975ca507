/*
 * Sets FFmpeg's log level from an environment variable, matched against FFmpeg's level names.
 */
#include "platform/media/MediaLog.h"

#include <cstdlib>
#include <utility>

extern "C" {
#include <libavutil/log.h>
}

void MediaLog::quietUnlessAsked()
{
    const char *asked = std::getenv("VOICEREC_FFMPEG_LOG");
    av_log_set_level(levelNamed(asked ? asked : ""));
}

int MediaLog::levelNamed(const std::string &name)
{
    static constexpr std::pair<const char *, int> levels[] = {
        {"quiet", AV_LOG_QUIET},     {"panic", AV_LOG_PANIC}, {"fatal", AV_LOG_FATAL},
        {"error", AV_LOG_ERROR},     {"warning", AV_LOG_WARNING}, {"info", AV_LOG_INFO},
        {"verbose", AV_LOG_VERBOSE}, {"debug", AV_LOG_DEBUG}, {"trace", AV_LOG_TRACE},
    };
    for (const auto &[levelName, level] : levels)
        if (name == levelName)
            return level;
    // An unset variable, an empty value and any unknown name, including a different letter case,
    // fall back to errors only.
    return AV_LOG_ERROR;
}
