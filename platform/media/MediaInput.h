#pragma once

#include <memory>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

// Opens a file for demuxing with the options every reader of outside files uses: the path is
// passed as a "file:" URL (so a name that looks like another protocol is still a file), only the
// file protocol may be opened, and only demuxers of single media files are allowed (no playlists,
// no concat lists, no image sequences that would open other files).
class MediaInput {
public:
    struct Deleter {
        void operator()(AVFormatContext *context) const;
    };
    using Context = std::unique_ptr<AVFormatContext, Deleter>;

    // The opened container with its stream information read, or null; error (when given)
    // receives FFmpeg's message.
    static Context open(const std::string &path, std::string *error = nullptr);
    // The index of the best audio stream, or -1.
    static int bestAudioStream(AVFormatContext *context);
    // av_read_frame, with any error that comes once the whole file has been read answered as
    // AVERROR_EOF: a container that states more data than the file holds (a damaged size field)
    // ends where the file does.
    static int readPacket(AVFormatContext *context, AVPacket *packet);
    static std::string errorText(int averror);
    static const char *allowedFormats();
};
