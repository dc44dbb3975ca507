#pragma once

#include <compare>
#include <cstdint>

// A point or a length on a media timeline.
//
// Times are held exactly as a count of ticks of 1/441,000,000,000 s. Every common audio sample
// rate (8000 to 192000 Hz and the 44.1 kHz family) and whole nanoseconds divide that tick, so
// times built from sample counts or nanoseconds add, compare and convert back to samples
// without rounding. Other timescales round to the nearest tick (far below a sample).
//
// The three ways to build a time from seconds follow the editor's rules:
// - fromSeconds(s, T) keeps a whole number of 1/T units, truncated toward zero (the rule for
//   every time built from a length in seconds over an asset's timescale);
// - withSeconds(s, T) keeps the nearest whole number of 1/T units;
// - make(v, T) is exactly v/T seconds.
class MediaTime {
public:
    static constexpr int64_t kTicksPerSecond = 441'000'000'000;

    constexpr MediaTime() = default;
    static MediaTime make(int64_t value, int32_t timescale);
    static MediaTime fromSeconds(double seconds, int32_t timescale);
    static MediaTime withSeconds(double seconds, int32_t timescale);

    constexpr int64_t ticks() const { return ticks_; }
    double seconds() const { return double(ticks_) / double(kTicksPerSecond); }
    // The index of the sample that starts nearest to this time at the given rate; for a length,
    // the number of samples it spans.
    int64_t samples(int rate) const;
    // This time × numerator / denominator, to the nearest tick (proportional mapping between
    // two lengths).
    MediaTime scaled(MediaTime numerator, MediaTime denominator) const;

    friend constexpr MediaTime operator+(MediaTime a, MediaTime b) { return MediaTime(a.ticks_ + b.ticks_); }
    friend constexpr MediaTime operator-(MediaTime a, MediaTime b) { return MediaTime(a.ticks_ - b.ticks_); }
    friend constexpr auto operator<=>(MediaTime, MediaTime) = default;

private:
    constexpr explicit MediaTime(int64_t ticks) : ticks_(ticks) {}
    int64_t ticks_ = 0;
};

// A span of a timeline: a start and a duration.
struct TimeRange {
    MediaTime start;
    MediaTime duration;

    static TimeRange fromTimeToTime(MediaTime from, MediaTime to) { return {from, to - from}; }
    MediaTime end() const { return start + duration; }
    // A range is usable for editing when it starts at 0 or later and lasts longer than 0.
    bool isValid() const { return start >= MediaTime() && duration > MediaTime(); }
    friend bool operator==(const TimeRange &, const TimeRange &) = default;
};
