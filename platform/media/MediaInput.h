#pragma once

#include <memory>
#include <mutex>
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
    // receives why, in words a user can act on (openFailureText).
    static Context open(const std::string &path, std::string *error = nullptr);
    // Why a file did not open, in words: missing, not readable, empty, or damaged or not a
    // media file at all; FFmpeg's own message for anything else.
    static std::string openFailureText(const std::string &path, int averror);
    // The index of the best audio stream, or -1.
    static int bestAudioStream(AVFormatContext *context);
    // Whether the file opens as audio with at least one packet of it.
    static bool holdsAudio(const std::string &path);
    // av_read_frame, with any error that comes once the whole file has been read answered as
    // AVERROR_EOF: a container that states more data than the file holds (a damaged size field)
    // ends where the file does.
    static int readPacket(AVFormatContext *context, AVPacket *packet);
    static std::string errorText(int averror);
    static const char *allowedFormats();
    // Whether the container's seeks land on exact, time-stamped packets; elsewhere (MP3, ADTS, …)
    // a seek lands near the target with an estimated time.
    static bool seeksExactly(const AVFormatContext *context);
};

// A file opened once and handed to the first reader that asks for it, so that a file an asset
// opened to learn its streams and length is not opened (and its index built) a second time to
// be read. Only containers that seek exactly are handed on, to a reader that seeks to where it
// starts. An input nobody takes is closed with the last holder.
class OpenedInput {
public:
    explicit OpenedInput(MediaInput::Context context) : context_(std::move(context)) {}
    // The input the first time, null afterwards.
    MediaInput::Context take();

private:
    std::mutex mutex_;
    MediaInput::Context context_;
};
