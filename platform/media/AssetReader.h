#pragma once

#include "platform/media/Asset.h"
#include "platform/media/AudioMix.h"
#include "platform/media/SampleBuffer.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class SegmentDecoder;

// Reads an asset (a media file or a composition) as mono signed 16-bit PCM at a chosen rate,
// mixing all of its audio tracks down to one channel:
// - every track is rendered along its timeline: silence for gaps and empty ranges; each
//   segment decoded, resampled and down-mixed, cut at its exact samples, stretched with the
//   pitch kept when it is scaled;
// - each track takes the volume envelope of the audio mix's parameters with its track ID
//   (1.0 without);
// - the tracks are summed and saturated to 16 bits (a sum is never averaged, so one track
//   alone keeps its level and two loud ones clip rather than wrap).
//
// The output lasts exactly the asset's duration at the rate (rounded to the nearest sample) and
// comes in buffers of kSamplesPerBuffer samples (the last one shorter) whose presentation time
// is the number of samples before them / rate. Memory stays flat: one buffer per track and the
// decoders' own state. Use from one thread.
class AssetReader {
public:
    enum class Status { Unknown, Reading, Completed, Failed };
    static constexpr int kSamplesPerBuffer = 8000;

    // The mix, when given, is copied: later changes to it do not reach a running reader.
    AssetReader(std::shared_ptr<const Asset> asset, int sampleRate, const AudioMix *mix = nullptr);
    ~AssetReader();
    AssetReader(const AssetReader &) = delete;
    AssetReader &operator=(const AssetReader &) = delete;

    // Fails (status Failed, error() set) when the asset has no audio track or the rate is not
    // positive.
    bool startReading();
    // The next buffer, or none at the end (status Completed) or after a failure (status Failed,
    // error() tells which file and why).
    std::optional<SampleBuffer> copyNextSampleBuffer();
    // The same into a buffer the caller keeps, reusing its storage; false where the above
    // answers none.
    bool readNextSampleBuffer(SampleBuffer &buffer);

    Status status() const { return status_; }
    const std::string &error() const { return error_; }
    int sampleRate() const { return rate_; }
    // The number of samples the whole output holds.
    int64_t totalSamples() const { return total_; }

private:
    class TrackRenderer;

    bool fail(std::string message);

    std::shared_ptr<const Asset> asset_;
    int rate_;
    AudioMix mix_;
    std::vector<std::unique_ptr<TrackRenderer>> tracks_;
    std::vector<float> sum_;
    std::vector<float> scratch_;
    int64_t total_ = 0;
    int64_t position_ = 0;
    Status status_ = Status::Unknown;
    std::string error_;
};
