/*
 * Keeps each track as an ordered list of segments, each pairing a target range on the
 * composition's timeline with the source range it plays. An insertion cuts the track at the
 * insertion time with splitAt, moves every later segment by the inserted length, then puts in
 * either a slice of the source track rebased to 0 or one silent segment. Scaling cuts every track
 * at both ends of the range, remaps the segments inside it and moves those after it. Any edit that
 * fails does so through fail, which writes the message only when error is non-null.
 */
#include "platform/media/Composition.h"

#include <algorithm>

namespace {

using Segments = std::vector<TrackSegment>;

bool fail(std::string *error, const char *text)
{
    if (error)
        *error = text;
    return false;
}

// Makes sure a segment boundary lies at t: a segment that spans t is cut in two, its source
// divided in proportion (a scaled segment stays scaled by the same factor in both halves).
void splitAt(Segments &segments, MediaTime t)
{
    auto it = std::find_if(segments.begin(), segments.end(), [&](const TrackSegment &s) {
        // The inequalities are strict: a t that equals a segment's start or end is already a
        // boundary, so nothing is cut.
        return s.target.start < t && t < s.target.end();
    });
    if (it == segments.end())
        return;
    TrackSegment tail = *it;
    const MediaTime into = t - it->target.start;
    // Example: a target of 0 to 4 s over a source of 0 to 8 s, cut at 1 s, gives a head of 1 s
    // over 2 s of source and a tail of 3 s over the remaining 6 s.
    const MediaTime sourceInto = into.scaled(it->source.duration, it->target.duration);
    it->target.duration = into;
    it->source.duration = sourceInto;
    tail.target = TimeRange::fromTimeToTime(t, tail.target.end());
    tail.source = TimeRange::fromTimeToTime(tail.source.start + sourceInto, tail.source.end());
    segments.insert(it + 1, tail);
}

TrackSegment silence(MediaTime from, MediaTime to)
{
    const TimeRange range = TimeRange::fromTimeToTime(from, to);
    return {{}, -1, range, range, nullptr};
}

// The segments of `track` within `range`, moved to start at 0, gaps filled with silence so
// that they cover the whole range.
Segments slice(const AssetTrack &track, TimeRange range)
{
    Segments all = track.segments;
    // Cutting at both ends first leaves each segment wholly inside or wholly outside the range, so
    // the loop can drop outside ones by comparison alone.
    splitAt(all, range.start);
    splitAt(all, range.end());
    Segments result;
    MediaTime cursor = range.start;
    for (TrackSegment segment : all) {
        if (segment.target.start < range.start || segment.target.end() > range.end())
            continue;
        // A hole before this segment becomes silence, so the result runs without gaps from 0.
        if (segment.target.start > cursor)
            result.push_back(silence(cursor - range.start, segment.target.start - range.start));
        cursor = segment.target.end();
        segment.target.start = segment.target.start - range.start;
        // A part read from its file's start opens an input of its own (SegmentDecoder), so the
        // one its asset opened is not kept for it: a join of many files would hold them all.
        if (segment.source.start == MediaTime())
            segment.opened.reset();
        result.push_back(std::move(segment));
    }
    if (cursor < range.end())
        result.push_back(silence(cursor - range.start, range.duration));
    return result;
}

} // namespace

int Composition::addAudioTrack()
{
    const int trackID = tracks_.empty() ? 1 : tracks_.back().trackID + 1;
    tracks_.push_back({trackID, 0, {}});
    return trackID;
}

AssetTrack *Composition::mutableTrack(int trackID, std::string *error)
{
    auto it = std::find_if(tracks_.begin(), tracks_.end(), [&](const AssetTrack &t) { return t.trackID == trackID; });
    if (it == tracks_.end()) {
        fail(error, "no such track in the composition");
        return nullptr;
    }
    return &*it;
}

bool Composition::insertTimeRange(int trackID, TimeRange range, const AssetTrack &source, MediaTime at,
                                  std::string *error)
{
    AssetTrack *track = mutableTrack(trackID, error);
    if (!track)
        return false;
    if (!range.isValid() || at < MediaTime())
        return fail(error, "the time range to insert is empty or negative");
    if (range.start >= source.duration())
        return fail(error, "the time range to insert starts at or beyond the end of its source");
    // Clips the range to the source. Example: a 10 s source with a range of 8 s to 14 s keeps only
    // 2 s.
    range.duration = std::min(range.end(), source.duration()) - range.start;
    if (track->timescale == 0)
        track->timescale = source.timescale;
    // Runs before insertSegments, so it applies while every track is still empty; a source with
    // timescale 0 keeps the current one.
    if (std::none_of(tracks_.begin(), tracks_.end(), [](const AssetTrack &t) { return !t.segments.empty(); }))
        timescale_ = source.timescale > 0 ? source.timescale : timescale_;
    insertSegments(*track, at, range.duration, slice(source, range));
    return true;
}

bool Composition::insertEmptyTimeRange(int trackID, TimeRange range, std::string *error)
{
    AssetTrack *track = mutableTrack(trackID, error);
    if (!track)
        return false;
    if (!range.isValid())
        return fail(error, "the empty time range is empty or negative");
    insertSegments(*track, range.start, range.duration, {silence({}, range.duration)});
    return true;
}

void Composition::insertSegments(AssetTrack &track, MediaTime at, MediaTime length, Segments segments)
{
    Segments &timeline = track.segments;
    if (at > track.duration())
        timeline.push_back(silence(track.duration(), at));
    // After the cut, a boundary lies at `at`, so the segments from position on are exactly those
    // to move. Example: a track of 0 to 10 s with 2 s inserted at 4 s becomes 0 to 4, the new 4 to
    // 6, and 6 to 12.
    splitAt(timeline, at);
    auto position = std::find_if(timeline.begin(), timeline.end(), [&](const TrackSegment &s) { return s.target.start >= at; });
    for (auto it = position; it != timeline.end(); ++it)
        it->target.start = it->target.start + length;
    for (auto &segment : segments)
        segment.target.start = segment.target.start + at;
    timeline.insert(position, segments.begin(), segments.end());
}

bool Composition::scaleTimeRange(TimeRange range, MediaTime duration, std::string *error)
{
    if (!range.isValid() || duration <= MediaTime())
        return fail(error, "the time range to scale is empty or negative");
    for (auto &track : tracks_) {
        Segments &timeline = track.segments;
        splitAt(timeline, range.start);
        splitAt(timeline, range.end());
        // Maps a time inside the range onto the scaled range.
        auto map = [&](MediaTime t) { return range.start + (t - range.start).scaled(duration, range.duration); };
        for (auto &segment : timeline) {
            const MediaTime end = segment.target.end();
            // What follows the range moves by the difference. Example: a range of 2 to 4 s scaled
            // to 4 s moves later segments 2 s on, and map takes 3 s to 2 + 1 × 4/2 = 4 s.
            if (segment.target.start >= range.end()) {
                segment.target.start = segment.target.start + duration - range.duration;
            } else if (segment.target.start >= range.start) {
                segment.target = TimeRange::fromTimeToTime(map(segment.target.start), map(end));
                // Silent segments keep their source equal to their target, so they stay silent
                // over the new length; other segments keep their source, which is now read over a
                // different length.
                if (segment.isEmpty())
                    segment.source = segment.target;
            }
        }
        // Drops segments whose mapped target shrank to zero or less.
        std::erase_if(timeline, [](const TrackSegment &s) { return s.target.duration <= MediaTime(); });
    }
    return true;
}
