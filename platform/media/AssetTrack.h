#pragma once

#include "platform/media/MediaTime.h"

#include <memory>
#include <string>
#include <vector>

class OpenedInput;

// One piece of a track's timeline: `target` on the track plays `source` of one audio stream of
// a file, or silence when `path` is empty. When the source lasts longer or shorter than its
// target, it is played faster or slower with its pitch kept.
struct TrackSegment {
    std::string path;
    int stream = -1;
    TimeRange source;
    TimeRange target;
    // The file as its asset opened it, for the first reader of the segment or its copies.
    std::shared_ptr<OpenedInput> opened;

    bool isEmpty() const { return path.empty(); }
    bool isScaled() const { return !isEmpty() && source.duration != target.duration; }
};

// An audio track of an asset: its ID, its natural timescale (the sample rate of its first
// content) and its timeline as segments in order, without overlaps; gaps between segments
// are silence.
struct AssetTrack {
    int trackID = 0;
    int32_t timescale = 0;
    std::vector<TrackSegment> segments;

    MediaTime duration() const { return segments.empty() ? MediaTime() : segments.back().target.end(); }
};
