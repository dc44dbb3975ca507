#pragma once

#include "platform/media/Asset.h"

#include <string>

// An asset assembled from ranges of other assets' audio tracks, itself usable as a source of
// the next composition (its segments are copied, flattened, with their scale).
//
// Edits follow the usual editing model: inserting content at a time moves whatever lies at or
// after that time later by the inserted length; scaling a range stretches or squeezes it and
// moves what follows. Invalid edits (an unknown track, an empty or negative range, a range
// that starts at or beyond the end of its source) fail with a message and change nothing.
class Composition : public Asset {
public:
    Composition() = default;

    // Adds an empty audio track and answers its ID: 1, 2, 3 … in creation order.
    int addAudioTrack();

    // Inserts `range` of `source` (a track of any asset) at `at` on track `trackID`. The part
    // of the range past the source's end is not inserted. Inserting past the track's end
    // leaves silence up to `at`. The first content inserted sets the composition's timescale.
    bool insertTimeRange(int trackID, TimeRange range, const AssetTrack &source, MediaTime at,
                         std::string *error = nullptr);
    // Inserts `range.duration` of silence at `range.start` on track `trackID`.
    bool insertEmptyTimeRange(int trackID, TimeRange range, std::string *error = nullptr);
    // On every track, plays what lies in `range` over `duration` instead (the pitch is kept
    // when it is read); what follows the range moves by the difference.
    bool scaleTimeRange(TimeRange range, MediaTime duration, std::string *error = nullptr);

private:
    AssetTrack *mutableTrack(int trackID, std::string *error);
    static void insertSegments(AssetTrack &track, MediaTime at, MediaTime length,
                               std::vector<TrackSegment> segments);
};
