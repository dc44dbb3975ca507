#include "platform/media/AssetReader.h"

#include "platform/media/SegmentDecoder.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A float sample as 16 bits, saturated and rounded as std::lrint rounds (to nearest, ties to
// even, in the default mode), in a form the compiler turns into vector instructions: within
// ±2^22, adding and taking away 1.5 × 2^23 leaves the value rounded to an integer. NaN gives 0,
// as lrint's answer for it does once cut to 16 bits.
inline int16_t toSample(float value)
{
    constexpr float kRound = 12582912.0f;
    const float clamped = std::clamp(value * 32768.0f, -32768.0f, 32767.0f);
    const float rounded = (clamped + kRound) - kRound;
    return int16_t(int32_t(rounded == rounded ? rounded : 0.0f));
}

// The sum as 16-bit samples, each as toSample gives it. With SSE2, eight at a time: NaN masked to
// 0, clamped, converted to integers with the rounding lrint uses and packed (saturation changes
// nothing: the values are already within 16 bits).
void toSamples(const float *sum, int16_t *samples, int count)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128 scale = _mm_set1_ps(32768.0f);
    const __m128 lowest = _mm_set1_ps(-32768.0f);
    const __m128 highest = _mm_set1_ps(32767.0f);
    const auto rounded = [&](const float *four) {
        const __m128 value = _mm_mul_ps(_mm_loadu_ps(four), scale);
        const __m128 number = _mm_and_ps(value, _mm_cmpord_ps(value, value));
        return _mm_cvtps_epi32(_mm_max_ps(_mm_min_ps(number, highest), lowest));
    };
    for (; i + 8 <= count; i += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(samples + i), _mm_packs_epi32(rounded(sum + i), rounded(sum + i + 4)));
#endif
    for (; i < count; ++i)
        samples[i] = toSample(sum[i]);
}

} // namespace

// Plays one track's timeline as float samples at the reader's rate, one segment decoder at a
// time, silence wherever no segment plays.
class AssetReader::TrackRenderer {
public:
    TrackRenderer(const AssetTrack &track, int rate) : track_(track), rate_(rate) {}

    int trackID() const { return track_.trackID; }

    // Fills exactly count samples starting at the renderer's position.
    bool read(float *out, int count, std::string *error)
    {
        int done = 0;
        while (done < count) {
            if (!decoder_ && !startSegment(error))
                return false;
            const int wanted = count - done;
            if (!decoder_) {
                const int gap = int(std::min<int64_t>(wanted, silenceUntil_ - position_));
                std::fill_n(out + done, gap, 0.0f);
                done += gap;
                position_ += gap;
                continue;
            }
            const int got = decoder_->read(out + done, wanted, error);
            if (got < 0)
                return false;
            if (got == 0) {
                decoder_.reset();
                ++next_;
            }
            done += got;
            position_ += got;
        }
        return true;
    }

private:
    int64_t startOf(const TrackSegment &s) const { return s.target.start.samples(rate_); }
    int64_t endOf(const TrackSegment &s) const { return s.target.end().samples(rate_); }

    // Opens the decoder of the segment at the position, or notes how long silence lasts.
    bool startSegment(std::string *error)
    {
        const auto &segments = track_.segments;
        while (next_ < segments.size() && (segments[next_].isEmpty() || endOf(segments[next_]) <= position_))
            ++next_;
        if (next_ == segments.size() || startOf(segments[next_]) > position_) {
            silenceUntil_ = next_ == segments.size() ? INT64_MAX : startOf(segments[next_]);
            return true;
        }
        decoder_ = std::make_unique<SegmentDecoder>(segments[next_], rate_, endOf(segments[next_]) - position_);
        return decoder_->open(error);
    }

    const AssetTrack &track_;
    int rate_;
    size_t next_ = 0;
    int64_t position_ = 0;
    int64_t silenceUntil_ = 0;
    std::unique_ptr<SegmentDecoder> decoder_;
};

AssetReader::AssetReader(std::shared_ptr<const Asset> asset, int sampleRate, const AudioMix *mix)
    : asset_(std::move(asset)), rate_(sampleRate), mix_(mix ? *mix : AudioMix{})
{
}

AssetReader::~AssetReader() = default;

bool AssetReader::fail(std::string message)
{
    error_ = std::move(message);
    status_ = Status::Failed;
    tracks_.clear();
    return false;
}

bool AssetReader::startReading()
{
    if (status_ != Status::Unknown)
        return status_ == Status::Reading;
    if (!asset_ || asset_->audioTracks().empty())
        return fail(asset_ && !asset_->openError().empty() ? asset_->openError() : "no audio track");
    if (rate_ <= 0)
        return fail("invalid sample rate");
    for (const auto &track : asset_->audioTracks())
        if (!track.segments.empty())
            tracks_.push_back(std::make_unique<TrackRenderer>(track, rate_));
    total_ = asset_->duration().samples(rate_);
    sum_.resize(kSamplesPerBuffer);
    scratch_.resize(kSamplesPerBuffer);
    status_ = Status::Reading;
    return true;
}

std::optional<SampleBuffer> AssetReader::copyNextSampleBuffer()
{
    SampleBuffer buffer;
    if (!readNextSampleBuffer(buffer))
        return std::nullopt;
    return buffer;
}

bool AssetReader::readNextSampleBuffer(SampleBuffer &buffer)
{
    if (status_ != Status::Reading)
        return false;
    const int count = int(std::min<int64_t>(kSamplesPerBuffer, total_ - position_));
    if (count <= 0) {
        status_ = Status::Completed;
        tracks_.clear();
        return false;
    }
    // The first track plays straight into the sum; the others are added to it.
    if (tracks_.empty())
        std::fill_n(sum_.begin(), count, 0.0f);
    for (size_t t = 0; t < tracks_.size(); ++t) {
        float *played = t == 0 ? sum_.data() : scratch_.data();
        if (!tracks_[t]->read(played, count, &error_))
            return fail(error_);
        if (const auto *parameters = mix_.parametersFor(tracks_[t]->trackID()))
            parameters->apply(played, count, position_, rate_);
        if (t > 0)
            for (int i = 0; i < count; ++i)
                sum_[i] += scratch_[i];
    }
    buffer.samples.resize(size_t(count));
    buffer.sampleRate = rate_;
    buffer.firstSample = position_;
    toSamples(sum_.data(), buffer.samples.data(), count);
    position_ += count;
    return true;
}
