#pragma once

#include "platform/media/AssetTrack.h"

#include <memory>
#include <string>
#include <vector>

// A timed piece of audio that a reader can render: a media file (withPath) or a composition
// of ranges of other assets (Composition). An asset is a plain description; nothing is decoded
// until an AssetReader reads it.
class Asset {
public:
    virtual ~Asset() = default;

    // The asset of a media file, opened with MediaInput's safe options: one track per audio
    // stream, with the stream's index + 1 as its ID, each lasting the stream's exact length.
    // A file that cannot be opened, or has no audio, gives an asset without audio tracks;
    // openError() then says why.
    static std::shared_ptr<Asset> withPath(const std::string &path);

    const std::vector<AssetTrack> &audioTracks() const { return tracks_; }
    const AssetTrack *trackWithID(int trackID) const;
    // The end of the longest track.
    MediaTime duration() const;
    // The timescale of the duration: the sample rate of the first audio content (44100 when
    // there is none). Times built from seconds for this asset use it.
    int32_t timescale() const { return timescale_; }
    const std::string &openError() const { return openError_; }

protected:
    Asset() = default;

    std::vector<AssetTrack> tracks_;
    int32_t timescale_ = 44100;
    std::string openError_;
};
