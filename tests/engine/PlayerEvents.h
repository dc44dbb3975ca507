#pragma once

#include "engine/PlayerDelegate.h"
#include "platform/audio/NullSink.h"
#include "platform/core/MainThread.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace test {

// A player's owner that notes every report and on which thread it came.
struct PlayerEvents : PlayerDelegate {
    void playerDidFinishPlaying(Player *, bool successfully) override { note(successfully ? "finished YES" : "finished NO"); }
    void playerBeginInterruption(Player *) override { note("begin"); }
    void playerEndInterruption(Player *, unsigned options) override { note("end " + std::to_string(options)); }

    std::vector<std::string> list() const
    {
        std::lock_guard lock(mutex);
        return events;
    }
    size_t count() const { return list().size(); }

    void note(const std::string &event)
    {
        std::lock_guard lock(mutex);
        events.push_back(event);
        onMainThread.push_back(MainThread::isCurrent());
    }

    mutable std::mutex mutex;
    std::vector<std::string> events;
    std::vector<bool> onMainThread;
};

// Moves the sink's clock on in 10 ms steps, letting the main loop run, until done or the time
// is up; then waits a little for reports already on their way.
inline bool playUntil(NullSink &sink, const std::function<bool()> &done, double seconds)
{
    for (double passed = 0; passed < seconds && !done(); passed += 0.01) {
        sink.advance(0.01);
        QCoreApplication::processEvents();
    }
    return runLoopUntil(done, std::chrono::milliseconds(500));
}

} // namespace test
