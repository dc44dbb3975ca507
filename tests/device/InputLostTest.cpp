// A recording whose sound server goes away stops with the input-lost report and keeps its file.
#include "engine/WAVRecorder.h"
#include "platform/media/ExactDuration.h"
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

// A PulseAudio server of this test's own, which the test can take away.
class OwnServer {
public:
    OwnServer() : script_(VOICEREC_SOURCE_DIR "/tools/pulse-test-server")
    {
        started_ = test::run({script_, "start", dir_.path()});
        setenv("PULSE_SERVER", ("unix:" + dir_.path() + "/native").c_str(), 1);
    }
    ~OwnServer() { stop(); }
    bool started() const { return started_; }
    void stop() { test::run({script_, "stop", dir_.path()}); }

private:
    std::string script_;
    test::TempDir dir_;
    bool started_ = false;
};
} // namespace

TEST(InputLost, TheServerGoingAwayStopsTheRecordingWithTheReportAndKeepsTheFile)
{
    OwnServer server;
    ASSERT_TRUE(server.started());
    auto failures = std::make_shared<Failures>();
    auto recorder = Recorder::create<WAVRecorder>();
    recorder->setDelegate(failures);
    recorder->start();
    ASSERT_TRUE(recorder->recording()) << recorder->lastError();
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
