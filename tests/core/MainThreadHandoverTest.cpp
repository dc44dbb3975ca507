// Blocking hand-overs from a worker to the main thread, and calling them off.
#include "platform/core/MainThread.h"
#include "platform/core/MainThreadHandover.h"
#include "tests/support/TestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

TEST(MainThreadHandover, AWorkerWaitsUntilItsWorkHasRunOnTheMainThread)
{
    auto handover = std::make_shared<MainThreadHandover>();
    std::atomic<bool> returned = false;
    bool ranOnMain = false;
    std::thread worker([&] {
        EXPECT_TRUE(handover->run([&] { ranOnMain = MainThread::isCurrent(); }));
        returned = true;
    });
    ASSERT_TRUE(test::runLoopUntil([&] { return returned.load(); }));
    worker.join();
    EXPECT_TRUE(ranOnMain);
    EXPECT_TRUE(handover->run([] {})) << "on the main thread it runs at once";
}

// The main thread does not turn its loop while the worker waits, as an owner that joins it.
// Whether the worker waits already or has not asked yet, closing lets it go, and its work never
// runs, nor that of a later call.
TEST(MainThreadHandover, ClosingLetsAWaitingWorkerGoWithoutRunningItsWork)
{
    auto handover = std::make_shared<MainThreadHandover>();
    std::atomic<bool> ran = false;
    std::thread worker([&] { EXPECT_FALSE(handover->run([&] { ran = true; })); });
    handover->close();
    worker.join();
    std::thread later([&] { EXPECT_FALSE(handover->run([&] { ran = true; })); });
    later.join();
    test::runLoopFor(std::chrono::milliseconds(20)); // the posted calls find it closed
    EXPECT_FALSE(ran);
}
