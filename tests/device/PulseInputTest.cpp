// The PulseAudio input on a server of the test's own.
#include "platform/audio/AudioSession.h"
#include "platform/audio/PulseInput.h"
#include "tests/device/OwnPulseServer.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace {
constexpr int rate = 44100;

struct CountingSink : AudioInputBackend::Sink {
    std::atomic<int64_t> frames{0};
    void capture(const int16_t *, size_t count) override { frames += int64_t(count); }
    void waitForDelivery() override {}
};
} // namespace

// A source may hold up to a fragment of what it captured before handing it over; a pause or a
// close of the input collects that too. The null source makes one frame per sample period of the
// monotonic clock, so up to the pause or close it has captured at least the time since the input
// opened (less a frame of rounding per hand-over). Each end three times, at other points of a
// fragment.
TEST(PulseInput, APauseOrACloseCollectsEverythingTheSourceCapturedBeforeIt)
{
    test::OwnPulseServer server;
    ASSERT_TRUE(server.started());
    ASSERT_TRUE(server.pactl({"load-module", "module-null-source", "source_name=quiet", "rate=44100", "channels=1"}));
    ASSERT_TRUE(AudioSession::shared().setPreferredInput("quiet"));
    const std::function<void(PulseInput &)> ends[] = {
        [](PulseInput &input) { EXPECT_TRUE(input.setRunning(false, nullptr)); },
        [](PulseInput &input) { input.close(); },
    };
    for (const auto &end : ends) {
        for (const int milliseconds : {130, 170, 250}) {
            CountingSink sink;
            PulseInput input;
            std::string error;
            ASSERT_TRUE(input.open(rate, &sink, &error)) << error;
            const auto opened = std::chrono::steady_clock::now();
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
            const double open = std::chrono::duration<double>(std::chrono::steady_clock::now() - opened).count();
            end(input);
            const int64_t handOvers = 2 + milliseconds / 10;
            EXPECT_GE(sink.frames, int64_t(open * rate) - handOvers) << "ended after " << open << " s";
        }
    }
    AudioSession::shared().setPreferredInput("");
}
