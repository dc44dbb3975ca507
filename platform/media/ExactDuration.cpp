#include "platform/media/ExactDuration.h"

#include "platform/core/FileOps.h"
#include "platform/media/MediaInput.h"

#include <map>
#include <mutex>
#include <tuple>

namespace {

double packetScan(AVFormatContext *context, int streamIndex)
{
    const AVStream *stream = context->streams[streamIndex];
    AVPacket *packet = av_packet_alloc();
    int64_t first = AV_NOPTS_VALUE;
    int64_t end = AV_NOPTS_VALUE;
    int64_t summed = 0;
    while (av_read_frame(context, packet) >= 0) {
        if (packet->stream_index == streamIndex) {
            summed += packet->duration;
            if (packet->pts != AV_NOPTS_VALUE) {
                if (first == AV_NOPTS_VALUE || packet->pts < first)
                    first = packet->pts;
                if (end == AV_NOPTS_VALUE || packet->pts + packet->duration > end)
                    end = packet->pts + packet->duration;
            }
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    const int64_t ticks = summed > 0 ? summed : (first == AV_NOPTS_VALUE ? 0 : end - first);
    return double(ticks) * av_q2d(stream->time_base);
}

} // namespace

double ExactDuration::measure(const std::string &path)
{
    auto context = MediaInput::open(path);
    if (!context)
        return 0;
    const int index = MediaInput::bestAudioStream(context.get());
    if (index < 0)
        return 0;
    if (context->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE)
        return packetScan(context.get(), index);
    const AVStream *stream = context->streams[index];
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        return double(stream->duration) * av_q2d(stream->time_base);
    if (context->duration != AV_NOPTS_VALUE && context->duration > 0)
        return double(context->duration) / AV_TIME_BASE;
    return packetScan(context.get(), index);
}

double ExactDuration::of(const std::string &path)
{
    using Key = std::tuple<std::string, uint64_t, double>;
    static std::mutex mutex;
    static std::map<Key, double> cache;

    const auto size = FileOps::fileSize(path);
    const auto modified = FileOps::modificationDate(path);
    if (!size || !modified)
        return 0;
    const Key key{path, *size, *modified};
    {
        std::lock_guard lock(mutex);
        if (auto it = cache.find(key); it != cache.end())
            return it->second;
    }
    const double seconds = measure(path);
    std::lock_guard lock(mutex);
    cache[key] = seconds;
    return seconds;
}
