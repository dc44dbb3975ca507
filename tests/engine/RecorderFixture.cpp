/*
 * Decodes a recorded file with libavcodec into its first channel as 16-bit samples, scores how
 * well a recording holds a known signal by normalised cross-correlation, generates a three-partial
 * test signal, and installs a synthetic microphone. Tests record with a VirtualMicrophone alive,
 * then pass the file to decodeAudio and compare the DecodedAudio's samples exactly or through
 * correlationPeak or middleMatch, which is built on decimated and correlationPeak. While a
 * VirtualMicrophone lives, every input queue gets a CountedInput from its factory, sharing one
 * clock and two counters, so a test drives capture only by advancing that clock. Before each test,
 * recorder input gain is reset through a registered hook.
 */
#include "tests/engine/RecorderFixture.h"

#include "platform/audio/AudioInputQueue.h"
#include "platform/media/MediaInput.h"
#include "tests/support/TestSupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cmath>
#include <memory>
#include <numbers>

namespace {

// Engine tests that share a process start with the recorders' class-level gain as at a start.
[[maybe_unused]] const bool gainResetRegistered = (test::addResetBeforeEachTest(Recorder::resetInputGain), true);

} // namespace

namespace test {

namespace {
// Converts each sample of one frame to int16 and appends it. Interleaved S16 and FLT step by the
// channel count, and planar formats read plane 0 directly, so only the first channel is kept. S32P
// keeps the top 16 bits. Floats are scaled by 32768 and clamped before rounding, so 1.0 gives
// 32767 rather than overflowing. An unlisted format returns at its first sample and adds nothing
// from that frame.
void appendFirstChannel(const AVFrame *frame, std::vector<int16_t> &out)
{
    for (int i = 0; i < frame->nb_samples; ++i) {
        int16_t value = 0;
        switch (frame->format) {
        case AV_SAMPLE_FMT_S16: value = reinterpret_cast<const int16_t *>(frame->data[0])[i * frame->ch_layout.nb_channels]; break;
        case AV_SAMPLE_FMT_S16P: value = reinterpret_cast<const int16_t *>(frame->data[0])[i]; break;
        case AV_SAMPLE_FMT_S32P: value = int16_t(reinterpret_cast<const int32_t *>(frame->data[0])[i] >> 16); break;
        case AV_SAMPLE_FMT_FLTP:
        case AV_SAMPLE_FMT_FLT: {
            const int stride = frame->format == AV_SAMPLE_FMT_FLT ? frame->ch_layout.nb_channels : 1;
            const float f = reinterpret_cast<const float *>(frame->data[0])[i * stride];
            value = int16_t(std::lround(std::clamp(f * 32768.0f, -32768.0f, 32767.0f)));
            break;
        }
        default: return;
        }
        out.push_back(value);
    }
}
} // namespace

// Returns false if the file does not open, has no audio stream or its decoder does not open; error
// is passed only to MediaInput::open. The description fields are set before any decoding, and
// samples are appended, so a reused DecodedAudio keeps its earlier samples.
bool decodeAudio(const std::string &path, DecodedAudio &decoded, std::string *error)
{
    auto input = MediaInput::open(path, error);
    if (!input)
        return false;
    const int index = MediaInput::bestAudioStream(input.get());
    if (index < 0)
        return false;
    const AVCodecParameters *parameters = input->streams[index]->codecpar;
    const AVCodec *codec = avcodec_find_decoder(parameters->codec_id);
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext *)> context(
        avcodec_alloc_context3(codec), [](AVCodecContext *c) { avcodec_free_context(&c); });
    avcodec_parameters_to_context(context.get(), parameters);
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return false;
    decoded.container = input->iformat->name;
    if (const AVDictionaryEntry *brand = av_dict_get(input->metadata, "major_brand", nullptr, 0))
        decoded.majorBrand = brand->value;
    decoded.codec = avcodec_get_name(parameters->codec_id);
    decoded.sampleRate = parameters->sample_rate;
    decoded.channels = parameters->ch_layout.nb_channels;
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    // Takes every frame the decoder has ready. It runs after each accepted packet, and once more
    // after the null packet has put the decoder into draining mode, so frames held back by the
    // codec's delay still arrive.
    const auto drain = [&] {
        while (avcodec_receive_frame(context.get(), frame) >= 0)
            appendFirstChannel(frame, decoded.samples);
    };
    while (av_read_frame(input.get(), packet) >= 0) {
        // Packets from other streams are skipped, and a packet the decoder refuses is dropped
        // without draining.
        if (packet->stream_index == index && avcodec_send_packet(context.get(), packet) >= 0)
            drain();
        av_packet_unref(packet);
    }
    avcodec_send_packet(context.get(), nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    return true;
}

// For each lag, correlates a with b shifted left by that lag over their overlap. It divides by the
// square root of both energies, so gain does not matter and 1 means the same shape. The search
// stops at maxLag or at the end of b. Example: if b[i+3] == a[i] for all i, lag 3 gives 1. best
// starts at 0, so negative correlations and silent signals give 0.
double correlationPeak(const std::vector<int16_t> &a, const std::vector<int16_t> &b, size_t maxLag)
{
    double best = 0;
    for (size_t lag = 0; lag <= maxLag && lag < b.size(); ++lag) {
        double ab = 0, aa = 0, bb = 0;
        const size_t n = std::min(a.size(), b.size() - lag);
        for (size_t i = 0; i < n; ++i) {
            const double x = a[i], y = b[i + lag];
            ab += x * y;
            aa += x * x;
            bb += y * y;
        }
        if (aa > 0 && bb > 0)
            best = std::max(best, ab / std::sqrt(aa * bb));
    }
    return best;
}

namespace {
// Averages of ten samples: enough to find the lag of speech cheaply.
std::vector<int16_t> decimated(const std::vector<int16_t> &samples)
{
    // Integer division drops the last one to nine samples: 25 samples give 2 averages. Ten int16
    // values always fit in the int sum.
    std::vector<int16_t> out(samples.size() / 10);
    for (size_t i = 0; i < out.size(); ++i) {
        int sum = 0;
        for (size_t j = 0; j < 10; ++j)
            sum += samples[i * 10 + j];
        out[i] = int16_t(sum / 10);
    }
    return out;
}
} // namespace

double middleMatch(const std::vector<int16_t> &fixture, const std::vector<int16_t> &recording)
{
    // Drops a fifth from each end: a fixture of 1000 samples keeps samples 200 to 799.
    const std::vector<int16_t> middle(fixture.begin() + long(fixture.size() / 5), fixture.end() - long(fixture.size() / 5));
    const auto coarse = decimated(middle);
    const auto heard = decimated(recording);
    size_t bestLag = 0;
    double best = -1;
    // The coarse pass slides the decimated middle over every offset of the decimated recording and
    // scores each offset at lag 0. If the recording is shorter than the middle, the loop does not
    // run and bestLag stays 0.
    for (size_t lag = 0; lag + coarse.size() <= heard.size(); ++lag) {
        const std::vector<int16_t> window(heard.begin() + long(lag), heard.begin() + long(lag + coarse.size()));
        const double c = correlationPeak(coarse, window, 0);
        if (c > best) {
            best = c;
            bestLag = lag;
        }
    }
    // One coarse step is ten samples. Starting 20 samples early and searching 40 lags covers two
    // coarse steps either side. For example, bestLag 7 searches from sample 50 to sample 90. The
    // clamp stops the unsigned start from wrapping below 0.
    const size_t from = bestLag * 10 > 20 ? bestLag * 10 - 20 : 0;
    return correlationPeak(middle, {recording.begin() + long(from), recording.end()}, 40);
}

int16_t chord(int64_t index, int rate)
{
    const double t = double(index) / rate;
    const double value = 0.3 * std::sin(2 * std::numbers::pi * 220 * t) + 0.2 * std::sin(2 * std::numbers::pi * 710 * t) +
                         0.1 * std::sin(2 * std::numbers::pi * 1830 * t);
    return int16_t(std::lround(value * 32767));
}

namespace {
// A synthetic device that counts itself among the open ones until it is closed for good.
class CountedInput : public SyntheticInput {
public:
    // The shared open count rises on construction and falls on destruction, so it counts live
    // inputs. Copying is deleted because a copy would decrement twice.
    CountedInput(SyntheticInput::Signal signal, std::shared_ptr<VirtualClock> clock, std::shared_ptr<int> open)
        : SyntheticInput(std::move(signal), std::move(clock)), open_(std::move(open))
    {
        ++*open_;
    }
    ~CountedInput() override { --*open_; }
    CountedInput(const CountedInput &) = delete;
    CountedInput &operator=(const CountedInput &) = delete;

private:
    std::shared_ptr<int> open_;
};
} // namespace

// The factory captures the clock and counters as shared pointers, so inputs it made keep them even
// if they outlive the microphone. opened counts factory calls, while open counts inputs not yet
// destroyed.
VirtualMicrophone::VirtualMicrophone(SyntheticInput::Signal signal)
    : clock_(std::make_shared<VirtualClock>()), opened_(std::make_shared<int>(0)), open_(std::make_shared<int>(0))
{
    AudioInputQueue::setFactory([signal = std::move(signal), clock = clock_, opened = opened_, open = open_] {
        ++*opened;
        return std::make_unique<CountedInput>(signal, clock, open);
    });
}

VirtualMicrophone::~VirtualMicrophone()
{
    // Replaces the factory with an empty one, so input queues made after this point no longer
    // receive this microphone's signal.
    AudioInputQueue::setFactory({});
}

} // namespace test
