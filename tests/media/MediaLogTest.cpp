/*
 * Checks that the ffmpeg log level follows VOICEREC_FFMPEG_LOG: errors only when it is unset or
 * names no known level, and info or debug when it names one.
 */
#include "platform/media/MediaLog.h"

#include <cstdlib>
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
}

TEST(MediaLog, ErrorsOnlyUnlessTheEnvironmentAsksForAnotherLevel)
{
    const struct {
        const char *asked; // null: not set
        int level;
    } cases[] = {{nullptr, AV_LOG_ERROR}, {"info", AV_LOG_INFO}, {"debug", AV_LOG_DEBUG}, {"loud", AV_LOG_ERROR}};
    for (const auto &c : cases) {
        if (c.asked)
            setenv("VOICEREC_FFMPEG_LOG", c.asked, 1);
        else
            unsetenv("VOICEREC_FFMPEG_LOG");
        MediaLog::quietUnlessAsked();
        EXPECT_EQ(av_log_get_level(), c.level) << (c.asked ? c.asked : "(not set)");
    }
    // Goes back to the quiet default so that the last case's level does not carry into later
    // tests.
    unsetenv("VOICEREC_FFMPEG_LOG");
    MediaLog::quietUnlessAsked();
}
