// A recording whose sound server goes away stops with the input-lost report and keeps its file.
#include "engine/WAVRecorder.h"
#include "platform/audio/AudioSession.h"
#include "platform/media/ExactDuration.h"
#include "tests/device/OwnPulseServer.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {
struct Failures : RecorderDelegate {
    std::vector<RecorderFailure> reported;
    void recorderDidStopWithFailure(Recorder *, RecorderFailure failure, const std::string &) override
    {
        reported.push_back(failure);
    }
};

} // namespace

TEST(InputLost, TheServerGoingAwayStopsTheRecordingWithTheReportAndKeepsTheFile)
{
    test::OwnPulseServer server;
    ASSERT_TRUE(server.started());
    auto failures = std::make_shared<Failures>();
    auto recorder = Recorder::create<WAVRecorder>();
    recorder->setDelegate(failures);
    recorder->start();
    ASSERT_TRUE(recorder->recording()) << recorder->error();
    ASSERT_TRUE(test::runLoopUntil([&] { return recorder->currentTime() > 0.6; }));

    server.stop();
    ASSERT_TRUE(test::runLoopUntil([&] { return !failures->reported.empty(); }));
    EXPECT_EQ(failures->reported, std::vector<RecorderFailure>{RecorderFailure::InputLost});
    EXPECT_FALSE(recorder->recording()) << "the recording pauses at once";
    const float frozen = recorder->currentTime();
    test::runLoopFor(std::chrono::milliseconds(300));
    EXPECT_EQ(recorder->currentTime(), frozen);
    recorder->stop();
    EXPECT_GT(ExactDuration::measure(recorder->audioURL()), 0.5);
}

// The desktop's default microphone is the last input, so the recorder prefers it, and a change
// of the default is followed once the server's notice of it has arrived (the list is kept
// between changes, so a start asks the server nothing); a monitor never appears, even as the
// default.
TEST(PulseInputs, TheDefaultSourceIsTheLastInputAndFollowsItsChanges)
{
    test::OwnPulseServer server;
    ASSERT_TRUE(server.started());
    ASSERT_TRUE(server.pactl({"load-module", "module-remap-source", "source_name=second", "master=null.monitor"}));
    const auto lastInput = [] {
        const auto inputs = AudioSession::shared().availableInputs();
        return inputs.empty() ? std::string() : inputs.back().name;
    };
    for (const std::string source : {"mic", "second", "mic"}) {
        ASSERT_TRUE(server.pactl({"set-default-source", source}));
        EXPECT_TRUE(test::runLoopUntil([&] { return lastInput() == source; })) << source;
    }
    ASSERT_TRUE(server.pactl({"set-default-source", "null.monitor"}));
    std::vector<std::string> names;
    for (const auto &input : AudioSession::shared().availableInputs())
        names.push_back(input.name);
    EXPECT_EQ(std::count(names.begin(), names.end(), "null.monitor"), 0);
    EXPECT_EQ(names.size(), 2u);
}
