/*
 * Opens outside files with FFmpeg restricted to the file protocol and a whitelist of single-file
 * demuxers. It reads packets so that errors past the file's end count as end of file, and turns
 * error codes into words a user can act on. OpenedInput hands one opened context to a single taker
 * under a mutex.
 */
#include "platform/media/MediaInput.h"

extern "C" {
#include <libavutil/error.h>
}

#include <cerrno>
#include <filesystem>
#include <string_view>

namespace {

std::string fileUrl(const std::string &path)
{
    // A relative path stays relative; "file:" keeps it from being read as another protocol.
    return "file:" + path;
}

} // namespace

void MediaInput::Deleter::operator()(AVFormatContext *context) const
{
    // avformat_close_input takes the pointer's address and frees the context.
    avformat_close_input(&context);
}

const char *MediaInput::allowedFormats()
{
    // A comma list passed as format_whitelist; a file whose demuxer is not named here fails to
    // open.
    return "mp3,aac,mov,caf,aiff,wav,w64,amr,amrnb,amrwb,flac,ogg,matroska,avi,asf,mpeg,mpegts,"
           "au,ape,wv,tta,mpc,mpc8,ac3,eac3,dts,truehd,flv,gsm,voc,rm,dsf,mp4,m4a,3gp";
}

MediaInput::Context MediaInput::open(const std::string &path, std::string *error)
{
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", allowedFormats(), 0);
    AVFormatContext *raw = nullptr;
    int result = avformat_open_input(&raw, fileUrl(path).c_str(), nullptr, &options);
    // Freed on both outcomes, including options the demuxer did not consume.
    av_dict_free(&options);
    if (result < 0) {
        if (error)
            *error = openFailureText(path, result);
        return nullptr;
    }
    // Owned from here on, so the failure return below closes the input.
    Context context(raw);
    result = avformat_find_stream_info(context.get(), nullptr);
    if (result < 0) {
        if (error)
            *error = openFailureText(path, result);
        return nullptr;
    }
    return context;
}

int MediaInput::bestAudioStream(AVFormatContext *context)
{
    const int index = av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    // av_find_best_stream answers negative AVERROR codes; all of them become -1.
    return index < 0 ? -1 : index;
}

bool MediaInput::holdsAudio(const std::string &path)
{
    const Context context = open(path);
    const int index = context ? bestAudioStream(context.get()) : -1;
    AVPacket *packet = index >= 0 ? av_packet_alloc() : nullptr;
    bool found = false;
    // Stops at the first non-empty packet of the best audio stream, or at end of file or an error.
    // With no context or no audio stream the packet is null and the loop never runs.
    while (!found && packet && readPacket(context.get(), packet) >= 0) {
        found = packet->stream_index == index && packet->size > 0;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return found;
}

int MediaInput::readPacket(AVFormatContext *context, AVPacket *packet)
{
    const int result = av_read_frame(context, packet);
    // Without an I/O context there is no file size to compare the position against.
    if (result >= 0 || result == AVERROR_EOF || !context->pb)
        return result;
    const int64_t size = avio_size(context->pb);
    // If a size field claims 10 MB but the file holds 8 MB, a read error once the position reaches
    // 8 MB is reported as AVERROR_EOF. An unknown size (not positive) lets the error through.
    return size > 0 && avio_tell(context->pb) >= size ? AVERROR_EOF : result;
}

std::string MediaInput::errorText(int averror)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(averror, text, sizeof text);
    return text;
}

std::string MediaInput::openFailureText(const std::string &path, int averror)
{
    switch (averror) {
    case AVERROR(ENOENT):
        return "the file is no longer there";
    case AVERROR(EACCES):
    case AVERROR(EPERM):
        return "the file may not be read";
    case AVERROR_INVALIDDATA:
    case AVERROR(EINVAL): // a container that is not on the list of allowed formats
    case AVERROR_EOF:
    case AVERROR_DEMUXER_NOT_FOUND: {
        std::error_code sizeError;
        // The error_code overload does not throw; a failed size query is told apart by sizeError,
        // not by the returned value.
        if (std::filesystem::file_size(path, sizeError) == 0 && !sizeError)
            return "the file is empty";
        return "the file is damaged or is not a sound file";
    }
    default:
        return errorText(averror);
    }
}

bool MediaInput::seeksExactly(const AVFormatContext *context)
{
    const std::string_view name = context->iformat->name;
    // FFmpeg's MP4 and QuickTime demuxer has a comma-listed name that begins with "mov,".
    return name == "wav" || name == "w64" || name == "aiff" || name == "caf" || name == "flac" ||
           name.starts_with("mov,");
}

MediaInput::Context OpenedInput::take()
{
    std::lock_guard lock(mutex_);
    // Moving out leaves context_ null, so every later take answers null.
    return std::move(context_);
}
