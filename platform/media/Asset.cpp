/*
 * Builds an Asset from one media file. Every audio stream with a positive sample rate becomes a
 * track, with one segment spanning its length. That length is measured exactly for the best audio
 * stream, and for the others it is taken from the container when the container states one. The
 * opened input is shared with the segments only when it seeks exactly; otherwise it is closed when
 * the block ends. An open failure or a file with no audio stream returns an asset with openError_
 * set and no tracks.
 */
#include "platform/media/Asset.h"

#include "platform/media/ExactDuration.h"
#include "platform/media/MediaInput.h"

#include <algorithm>
#include <vector>

std::shared_ptr<Asset> Asset::withPath(const std::string &path)
{
    std::shared_ptr<Asset> asset(new Asset);
    struct Stream {
        int index;
        int sampleRate;
        double statedSeconds; // what the container states, 0 when nothing
    };
    std::vector<Stream> streams;
    int best = -1;
    double bestSeconds = 0;
    std::shared_ptr<OpenedInput> opened;
    {
        auto context = MediaInput::open(path, &asset->openError_);
        if (!context)
            return asset;
        best = MediaInput::bestAudioStream(context.get());
        for (unsigned index = 0; index < context->nb_streams; ++index) {
            const AVStream *stream = context->streams[index];
            const AVCodecParameters *codec = stream->codecpar;
            if (codec->codec_type != AVMEDIA_TYPE_AUDIO || codec->sample_rate <= 0)
                continue;
            // A duration that is unset or not positive counts as unstated; 0 then means the stream
            // takes the best stream's length.
            const bool stated = stream->duration != AV_NOPTS_VALUE && stream->duration > 0;
            streams.push_back({int(index), codec->sample_rate,
                               stated ? double(stream->duration) * av_q2d(stream->time_base) : 0.0});
        }
        // The best stream's length is measured exactly on this input, not on one more opening
        // with an index of its own (and shared with every other caller of ExactDuration); other
        // streams believe their container, or take the same length.
        if (best >= 0)
            bestSeconds = ExactDuration::of(path, context.get());
        if (MediaInput::seeksExactly(context.get()))
            opened = std::make_shared<OpenedInput>(std::move(context));
    }
    for (const Stream &stream : streams) {
        const double seconds = stream.index != best && stream.statedSeconds > 0 ? stream.statedSeconds : bestSeconds;
        const MediaTime length = MediaTime::withSeconds(seconds, stream.sampleRate);
        // Track IDs are the stream index plus one, so stream 0 becomes track 1.
        AssetTrack track{stream.index + 1, stream.sampleRate, {}};
        // A stream of zero length keeps its track but gets no segment.
        if (length > MediaTime())
            track.segments.push_back({path, stream.index, {{}, length}, {{}, length}, opened});
        asset->tracks_.push_back(std::move(track));
    }
    if (asset->tracks_.empty()) {
        asset->openError_ = "no audio track";
        return asset;
    }
    // The asset takes the timescale of its first track, which is the audio stream with the lowest
    // index.
    asset->timescale_ = asset->tracks_.front().timescale;
    return asset;
}

const AssetTrack *Asset::trackWithID(int trackID) const
{
    auto it = std::find_if(tracks_.begin(), tracks_.end(), [&](const AssetTrack &t) { return t.trackID == trackID; });
    return it == tracks_.end() ? nullptr : &*it;
}

MediaTime Asset::duration() const
{
    MediaTime longest;
    for (const auto &track : tracks_)
        longest = std::max(longest, track.duration());
    return longest;
}
