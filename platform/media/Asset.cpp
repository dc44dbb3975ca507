#include "platform/media/Asset.h"

#include "platform/media/ExactDuration.h"
#include "platform/media/MediaInput.h"

#include <algorithm>

std::shared_ptr<Asset> Asset::withPath(const std::string &path)
{
    std::shared_ptr<Asset> asset(new Asset);
    auto context = MediaInput::open(path, &asset->openError_);
    if (!context)
        return asset;
    const int best = MediaInput::bestAudioStream(context.get());
    // The best stream's length is measured exactly (and shared with every other caller of
    // ExactDuration); other streams believe their container, or take the same length.
    const double bestSeconds = best < 0 ? 0 : ExactDuration::of(path);
    for (unsigned index = 0; index < context->nb_streams; ++index) {
        const AVStream *stream = context->streams[index];
        const AVCodecParameters *codec = stream->codecpar;
        if (codec->codec_type != AVMEDIA_TYPE_AUDIO || codec->sample_rate <= 0)
            continue;
        double seconds = bestSeconds;
        if (int(index) != best && stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
            seconds = double(stream->duration) * av_q2d(stream->time_base);
        const MediaTime length = MediaTime::withSeconds(seconds, codec->sample_rate);
        AssetTrack track{int(index) + 1, codec->sample_rate, {}};
        if (length > MediaTime())
            track.segments.push_back({path, int(index), {{}, length}, {{}, length}});
        asset->tracks_.push_back(std::move(track));
    }
    if (asset->tracks_.empty()) {
        asset->openError_ = "no audio track";
        return asset;
    }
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
