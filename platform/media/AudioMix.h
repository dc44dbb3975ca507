#pragma once

#include "platform/media/MediaTime.h"

#include <vector>

// The volume envelope of one track of a composition, matched to the track by its ID.
//
// The envelope is a list of changes in time order: a step (from its time on, the volume is its
// value) or a linear ramp (over its range the volume moves from the start value to the end
// value, and stays at the end value after it). Before the first change the volume is 1.0.
// A change that starts at the same time as an earlier one replaces it.
class AudioMixInputParameters {
public:
    explicit AudioMixInputParameters(int trackID) : trackID_(trackID) {}

    int trackID() const { return trackID_; }
    void setVolume(float volume, MediaTime at);
    void setVolumeRamp(float startVolume, float endVolume, TimeRange range);

    float volumeAt(MediaTime time) const;
    // Multiplies samples[0 … count) by the volume of the timeline samples first … first+count
    // at the given rate.
    void apply(float *samples, int count, int64_t first, int rate) const;

private:
    struct Change {
        TimeRange range; // a step has a duration of 0
        float from;
        float to;
    };
    void add(Change change);
    float valueIn(const Change &change, MediaTime time) const;

    int trackID_;
    std::vector<Change> changes_;
};

// The volumes of a composition's tracks while it is read; tracks without parameters play at 1.0.
struct AudioMix {
    std::vector<AudioMixInputParameters> inputParameters;

    const AudioMixInputParameters *parametersFor(int trackID) const;
};
