#include "common/BackgroundJob.h"
#include "common/JobRegistry.h"
#include "platform/core/MainThread.h"
#include "platform/core/WorkerThreads.h"
#include "platform/ui/JobProgress.h"
#include "tests/support/RecordingDisplay.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <thread>

namespace {

// A job whose work the test gives: it runs the steps, then ends through finish().
class StepJob : public BackgroundJob {
public:
    void run(std::function<void(StepJob &)> steps)
    {
        start([this, steps = std::move(steps)] {
            steps(*this);
            finish([this] { discardedOnMainThread = MainThread::isCurrent(); });
        });
    }

    // Works until cancelled, a little progress at a time.
    void runUntilCancelled()
    {
        run([](StepJob &job) {
            job.setStarted(true);
            for (int step = 1; !job.cancelled(); ++step) {
                job.storeProgress(step / 1e6);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }

    using BackgroundJob::fail;
    using BackgroundJob::runAndWait;
    using BackgroundJob::setStarted;
    using BackgroundJob::storeProgress;

    std::atomic<bool> discardedOnMainThread = false;
};

} // namespace

TEST(BackgroundJob, EachStartResetsTheFlagsAndTheEndSetsFullProgressUnlessItFailed)
{
    auto job = std::make_shared<StepJob>();
    job->run([](StepJob &self) {
        self.setStarted(true);
        self.storeProgress(0.25);
    });
    job->waitUntilFinished();
    EXPECT_TRUE(job->started());
    EXPECT_FALSE(job->error());
    EXPECT_EQ(job->failureReason(), "");
    EXPECT_FALSE(job->cancelled());
    EXPECT_FLOAT_EQ(job->progress(), 1.0f);

    job->run([](StepJob &self) {
        self.storeProgress(7); // kept within 0…1
        EXPECT_FLOAT_EQ(self.progress(), 1.0f);
        self.storeProgress(0.5);
        self.fail("the test's failure");
        self.fail("a consequence of it");
    });
    job->waitUntilFinished();
    EXPECT_FALSE(job->started());
    EXPECT_TRUE(job->error());
    EXPECT_EQ(job->failureReason(), "the test's failure") << "the first failure is the reason";
    EXPECT_FLOAT_EQ(job->progress(), 0.5f);

    job->run([](StepJob &self) { self.setStarted(true); });
    job->waitUntilFinished();
    EXPECT_FALSE(job->error());
    EXPECT_EQ(job->failureReason(), "") << "a new start forgets the last failure";
}

TEST(BackgroundJob, ACancelSentRightAfterTheStartIsKeptAndItsDiscardRunsOnTheMainThread)
{
    auto job = std::make_shared<StepJob>();
    job->runUntilCancelled();
    job->cancel();
    job->waitUntilFinished();
    EXPECT_TRUE(job->cancelled());
    EXPECT_LT(job->progress(), 1.0f);
    ASSERT_TRUE(test::runLoopUntil([&] { return job->discardedOnMainThread.load(); }));
}

TEST(BackgroundJob, AJobWaitingForAnotherFollowsItsProgressAndPassesItsCancelOn)
{
    auto inner = std::make_shared<StepJob>();
    auto outer = std::make_shared<StepJob>();
    std::atomic<float> followed = 0;
    outer->run([&](StepJob &self) {
        self.runAndWait(inner, [&] { inner->runUntilCancelled(); }, [&](const BackgroundJob &other) {
            followed = other.progress();
            self.setStarted(other.started());
        });
    });
    ASSERT_TRUE(test::runLoopUntil([&] { return followed > 0 && outer->started(); }));
    EXPECT_FALSE(outer->finished());
    outer->cancel();
    outer->waitUntilFinished();
    EXPECT_TRUE(inner->finished());
    EXPECT_TRUE(inner->cancelled());
    EXPECT_TRUE(outer->cancelled());
}

TEST(BackgroundJob, AFollowerSleepsUntilTheProgressChangesOrTheJobEnds)
{
    // The job holds each progress, once it is on the display, for several refreshes; a follower
    // that only yielded between rounds would show it again and again.
    test::RecordingDisplay display;
    const std::vector<float> steps{0.25f, 0.5f, 0.75f};
    auto job = std::make_shared<StepJob>();
    job->run([&](StepJob &self) {
        self.setStarted(true);
        for (const float progress : steps) {
            self.storeProgress(progress);
            while (display.progressShown().empty() || display.progressShown().back() != progress)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(5 * jobprogress::kProgressInterval);
        }
        self.fail("the test's failure");
    });
    EXPECT_EQ(jobprogress::follow(*job, display), jobprogress::Outcome::Failed);
    EXPECT_EQ(display.label(), "Tap to cancel");
    std::vector<float> shown = display.progressShown();
    // Before the first step the follower may have seen the start's 0.
    shown.erase(std::remove(shown.begin(), shown.end(), 0.0f), shown.end());
    EXPECT_EQ(shown, steps);
}

TEST(JobRegistry, QuittingCancelsTheRunningJobsAndJoinsEveryThreadTheyStarted)
{
    auto done = std::make_shared<StepJob>();
    done->run([](StepJob &) {});
    done->waitUntilFinished();
    std::atomic<bool> laterThreadEnded = false;
    auto running = std::make_shared<StepJob>();
    running->run([&](StepJob &self) {
        while (!self.cancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Like a writer's completion: a thread started while this one is being joined.
        WorkerThreads::shared().start([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            laterThreadEnded = true;
        });
    });
    JobRegistry::shared().cancelAndJoinAll();
    EXPECT_TRUE(running->finished());
    EXPECT_TRUE(running->cancelled());
    EXPECT_FALSE(done->cancelled());
    EXPECT_TRUE(laterThreadEnded);
}
