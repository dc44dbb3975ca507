#pragma once

#include <string>

// FFmpeg, and x264 through it, print informational lines on stderr (stream layouts, encoder
// statistics) that mean nothing to a user of the app. At start-up the app and the tests keep
// FFmpeg's errors only, unless the environment asks for more: VOICEREC_FFMPEG_LOG set to one of
// FFmpeg's level names ("quiet", "panic", "fatal", "error", "warning", "info", "verbose",
// "debug", "trace").
class MediaLog {
public:
    static void quietUnlessAsked();
    // FFmpeg's level for a level name; errors only for an empty or unknown name.
    static int levelNamed(const std::string &name);
};
