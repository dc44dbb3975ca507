// The PulseAudio input on a server of the test's own.
#include "platform/audio/AudioSession.h"
#include "platform/audio/PulseInput.h"
#include "tests/device/OwnPulseServer.h"
#include "tests/device/ReferenceStream.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace {
constexpr int rate = 44100;

struct CountingSink : AudioInputBackend::Sink {
    std::atomic<int64_t> frames{0};
    std::atomic<int> pieces{0};
    void capture(const int16_t *, size_t count) override
    {
        frames += int64_t(count);
        ++pieces;
    }
    void waitForDelivery() override {}
};

// How an input is ended: paused or closed.
const std::function<void(PulseInput &)> ends[] = {
    [](PulseInput &input) { EXPECT_TRUE(input.setRunning(false, nullptr)); },
    [](PulseInput &input) { input.close(); },
};
// Opens the input on the sink and waits for its first samples; why it did not open, else "".
std::string openUntilFirstSamples(PulseInput &input, CountingSink &sink)
{
    std::string error;
    if (!input.open(rate, &sink, &error))
        return error.empty() ? "the input did not open" : error;
    while (sink.frames == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return {};
}

// The test's own server with a null source as the preferred input, and a stream on that source
// with 10 ms fragments, the input's while it drains (the source then renders blocks that short).
struct QuietSource {
    test::OwnPulseServer server;
    const bool ready = server.started() &&
                       server.pactl({"load-module", "module-null-source", "source_name=quiet", "rate=44100", "channels=1"}) &&
                       AudioSession::shared().setPreferredInput("quiet");
    const test::ReferenceStream reference{"quiet", rate};
    ~QuietSource() { AudioSession::shared().setPreferredInput(""); }
};
} // namespace

// Where another client listens with short fragments, the source hands the input every block it
// renders (10 or 20 ms), whatever fragment the input asked for; the input's connection still wakes
// only once per 100 ms and hands the blocks that came meanwhile to the queue in one piece. A busy
// machine only makes the pieces fewer and longer.
TEST(PulseInput, BlocksAHundredMillisecondsApartReachTheQueueInOnePiece)
{
    const QuietSource quiet;
    ASSERT_TRUE(quiet.ready && quiet.reference.ready());
    CountingSink sink;
    PulseInput input;
    ASSERT_EQ(openUntilFirstSamples(input, sink), "");
    const int piecesBefore = sink.pieces;
    const int64_t framesBefore = sink.frames;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const int pieces = sink.pieces - piecesBefore;
    const int64_t frames = sink.frames - framesBefore;
    input.close();
    EXPECT_GT(frames, 0);
    EXPECT_LE(pieces, 11) << frames << " frames in a second";
}

// A source may hold up to a fragment of what it captured before handing it over; a pause or a
// close of the input collects that too. A second stream on the same source, with the short
// fragments the input asks for while it drains, counts what the source captured from just after
// the input opened to just before its pause or close: the input has every one of those samples.
// The count is the server's, not the wall clock's: the null source makes its samples every 20 ms
// and reports none held, so the time since the open may overstate what it has captured. Each end
// three times, at other points of a fragment.
TEST(PulseInput, APauseOrACloseCollectsEverythingTheSourceCapturedBeforeIt)
{
    const QuietSource quiet;
    ASSERT_TRUE(quiet.ready && quiet.reference.ready());
    const test::ReferenceStream &reference = quiet.reference;
    for (const auto &end : ends) {
        for (const int milliseconds : {130, 170, 250}) {
            CountingSink sink;
            PulseInput input;
            std::string error;
            ASSERT_TRUE(input.open(rate, &sink, &error)) << error;
            const int64_t atOpen = reference.capturedFrames();
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
            const int64_t beforeEnd = reference.capturedFrames();
            end(input);
            ASSERT_GE(atOpen, 0);
            ASSERT_GE(beforeEnd, atOpen);
            EXPECT_GE(sink.frames, beforeEnd - atOpen) << "ended " << milliseconds << " ms after the open";
        }
    }
}

// The sine source hands over two seconds at a time, each as it begins, and counts its samples
// evenly in between (what it reports held grows with the time since its last hand-over). A pause
// or a close keeps what the source had captured at the click, as the server counts it, and does
// not wait for the next hand-over: the samples it would bring were captured after the click. The
// input's own count at the click is the reference stream's growth since the input's first
// samples came, plus the two seconds that first hand-over was ahead. Each end twice, half a
// hand-over or so before the next one (the first samples come with a hand-over).
TEST(PulseInput, APauseOrACloseKeepsNothingASlowSourceCapturedAfterIt)
{
    test::OwnPulseServer server;
    ASSERT_TRUE(server.started());
    ASSERT_TRUE(server.pactl({"load-module", "module-sine-source", "source_name=sine", "rate=44100"}));
    ASSERT_TRUE(AudioSession::shared().setPreferredInput("sine"));
    const test::ReferenceStream reference("sine", rate);
    ASSERT_TRUE(reference.ready());
    constexpr int64_t handOver = 2 * rate;
    // The input's count at the click runs ahead of this one by the wait for the first samples
    // (polled) and the drain may keep up to its short wait more: a tenth of a hand-over covers both.
    constexpr int64_t slack = handOver / 10;
    for (const auto &end : ends) {
        for (const int milliseconds : {1300, 3500}) {
            CountingSink sink;
            PulseInput input;
            ASSERT_EQ(openUntilFirstSamples(input, sink), "");
            const int64_t atFirstSamples = reference.capturedFrames();
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
            const int64_t atClick = reference.capturedFrames();
            end(input);
            ASSERT_GE(atFirstSamples, 0);
            ASSERT_GE(atClick, atFirstSamples);
            EXPECT_LE(sink.frames, atClick - atFirstSamples + handOver + slack)
                << "ended " << milliseconds << " ms after the first samples";
        }
    }
    AudioSession::shared().setPreferredInput("");
}
