#include "common/BackgroundJob.h"
#include "common/JobRegistry.h"
#include "platform/core/MainThread.h"
#include "platform/core/WorkerThreads.h"
#include "platform/ui/JobProgress.h"
#include "tests/support/JobHold.h"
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
            // The discard runs later on the main thread: it holds a share, as the app's jobs do,
            // since the job's owner may have let it go by then.
            finish([job = sharedAs<StepJob>()] { job->discardedOnMainThread = MainThread::isCurrent(); });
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

TEST(BackgroundJob, AJobHeldAtAPointWaitsThereUntilTheReleaseOrItsCancel)
{
    const struct {
        const char *name;
        float point;
        float heldProgress;
    } cases[] = {
        {"at the start", 0.0f, 0.0f},
        {"at a progress, where it first reaches it", 0.5f, 0.75f},
    };
    const auto work = [](StepJob &self) {
        self.setStarted(true);
        self.storeProgress(0.25);
        self.storeProgress(0.75);
        self.storeProgress(0.9);
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        test::JobsHeldAt held(c.point);
        auto released = std::make_shared<StepJob>();
        released->run(work);
        auto cancelled = std::make_shared<StepJob>();
        cancelled->run([&work](StepJob &self) {
            work(self);
            while (!self.cancelled())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        // Not an assertion: the test goes on to cancel and release the jobs whatever happens.
        EXPECT_TRUE(test::runLoopUntil([&] {
            return released->progress() == c.heldProgress && cancelled->progress() == c.heldProgress &&
                   released->started() && cancelled->started();
        }));
        EXPECT_FALSE(released->waitUntilFinished(std::chrono::milliseconds(100)));
        EXPECT_FLOAT_EQ(released->progress(), c.heldProgress) << "held where it reached the point";

        cancelled->cancel();
        cancelled->waitUntilFinished();
        EXPECT_TRUE(cancelled->cancelled());
        EXPECT_FALSE(released->finished()) << "a cancel lets only its own job go";

        held.release();
        released->waitUntilFinished();
        EXPECT_FALSE(released->cancelled());
        EXPECT_FLOAT_EQ(released->progress(), 1.0f);
    }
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

TEST(BackgroundJob, AFollowerPassesTheProgressOnOnlyWhenItReachesAnotherStep)
{
    // Changes within one step of the display's progress (1/120) show the same ring: they are
    // held long enough for the follower to look at each, yet none reaches the display.
    test::RecordingDisplay display;
    const auto shows = [&](float progress) {
        while (display.progressShown().empty() || display.progressShown().back() != progress)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    auto job = std::make_shared<StepJob>();
    job->run([&](StepJob &self) {
        self.setStarted(true);
        self.storeProgress(0.3f);
        shows(0.3f);
        for (const float withinTheStep : {0.301f, 0.302f, 0.305f, 0.308f}) {
            self.storeProgress(withinTheStep);
            std::this_thread::sleep_for(jobprogress::kLongestPause + jobprogress::kProgressInterval);
        }
        self.storeProgress(0.5f);
        shows(0.5f);
        self.fail("the test's failure"); // which leaves the progress where it is
    });
    EXPECT_EQ(jobprogress::follow(*job, display), jobprogress::Outcome::Failed);
    std::vector<float> shown = display.progressShown();
    shown.erase(std::remove(shown.begin(), shown.end(), 0.0f), shown.end());
    EXPECT_EQ(shown, (std::vector<float>{0.3f, 0.5f}));
}

TEST(BackgroundJob, AFollowerSleepsUntilTheNextStepAtTheJobsPace)
{
    using namespace std::chrono_literals;
    struct Case {
        float target, progress, from;
        std::chrono::milliseconds elapsed, pause;
    };
    const std::vector<Case> cases{
        {0.5f, 0.2f, 0.2f, 3000ms, 100ms},     // not moved since the first look: look again soon
        {0.5625f, 0.5f, 0.0f, 2000ms, 250ms},  // a quarter a second: a quarter second to the step
        {0.5625f, 0.5f, 0.25f, 1000ms, 250ms}, // the same pace from a later first look
        {0.51f, 0.5f, 0.0f, 1000ms, 100ms},    // a fast job: no sooner than the shortest pause
        {0.02f, 0.01f, 0.0f, 10000ms, 500ms},  // a slow one: no later than the longest
    };
    for (const Case &c : cases)
        EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(
                      jobprogress::pauseUntil(c.target, c.progress, c.from, c.elapsed)),
                  c.pause)
            << c.progress << " of " << c.from << " after " << c.elapsed.count() << " ms";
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
