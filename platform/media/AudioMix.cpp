/*
 * Keeps each track's volume changes in a vector sorted by start time. add() inserts by binary
 * search and replaces a change with the same start. volumeAt() takes the last change starting at
 * or before the time. apply() walks a buffer in runs, one multiplier per constant stretch.
 */
#include "platform/media/AudioMix.h"

#include <algorithm>

void AudioMixInputParameters::setVolume(float volume, MediaTime at)
{
    // A step is a zero-length range at the time, with from equal to to.
    add({{at, {}}, volume, volume});
}

void AudioMixInputParameters::setVolumeRamp(float startVolume, float endVolume, TimeRange range)
{
    add({range, startVolume, endVolume});
}

void AudioMixInputParameters::add(Change change)
{
    auto it = std::lower_bound(changes_.begin(), changes_.end(), change.range.start,
                               [](const Change &c, MediaTime t) { return c.range.start < t; });
    // A change with the same start time overwrites the old one in place, which keeps the order.
    if (it != changes_.end() && it->range.start == change.range.start)
        *it = change;
    else
        changes_.insert(it, change);
}

float AudioMixInputParameters::valueIn(const Change &change, MediaTime time) const
{
    // Past a ramp's end, or for a step, the value is the end value; a zero duration also avoids
    // dividing by zero.
    if (time >= change.range.end() || change.range.duration <= MediaTime())
        return change.to;
    // Example: a ramp from 0 to 1 over 2 s starting at 1 s gives, at 2 s, share 0.5 and volume
    // 0.5.
    const double share = (time - change.range.start).seconds() / change.range.duration.seconds();
    return float(change.from + (double(change.to) - change.from) * share);
}

float AudioMixInputParameters::volumeAt(MediaTime time) const
{
    auto it = std::upper_bound(changes_.begin(), changes_.end(), time,
                               [](MediaTime t, const Change &c) { return t < c.range.start; });
    // upper_bound makes a change starting exactly at the time apply; before the first change the
    // volume is 1.0.
    return it == changes_.begin() ? 1.0f : valueIn(*(it - 1), time);
}

void AudioMixInputParameters::apply(float *samples, int count, int64_t first, int rate) const
{
    if (changes_.empty())
        return;
    // Constant stretches (before the first change, steps, after a ramp) take one multiplier;
    // only samples inside a ramp are computed one by one.
    int i = 0;
    while (i < count) {
        const MediaTime time = MediaTime::make(first + i, rate);
        auto next = std::upper_bound(changes_.begin(), changes_.end(), time,
                                     [](MediaTime t, const Change &c) { return t < c.range.start; });
        const bool inRamp = next != changes_.begin() && time < (next - 1)->range.end();
        int64_t stop = first + count;
        if (next != changes_.end())
            stop = std::min(stop, std::max(first + i + 1, next->range.start.samples(rate)));
        if (inRamp)
            stop = std::min(stop, std::max(first + i + 1, (next - 1)->range.end().samples(rate)));
        const int end = int(stop - first);
        if (inRamp) {
            for (; i < end; ++i)
                samples[i] *= valueIn(*(next - 1), MediaTime::make(first + i, rate));
        } else {
            const float volume = volumeAt(time);
            for (; i < end; ++i)
                samples[i] *= volume;
        }
    }
}

const AudioMixInputParameters *AudioMix::parametersFor(int trackID) const
{
    auto it = std::find_if(inputParameters.begin(), inputParameters.end(),
                           [&](const AudioMixInputParameters &p) { return p.trackID() == trackID; });
    // Returns the first match, as a pointer into inputParameters that changing the vector
    // invalidates.
    return it == inputParameters.end() ? nullptr : &*it;
}
