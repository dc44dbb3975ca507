#pragma once

#include "platform/core/LocalizedStrings.h"
#include "platform/ui/ProgressDisplay.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

// Following a background job (an edit, a conversion) on a progress display, from the worker
// that runs under the overlay.
namespace jobprogress {

enum class Outcome { Completed, Cancelled, Failed };

// The progress is passed on in steps of 1/kProgressSteps of the whole: a step turns the
// overlay's ring by 3°, less than a pixel of its rim, so a finer change would only cost a
// wake-up here and a redraw on the main thread that shows nothing new.
constexpr int kProgressSteps = 120;
// How long the follower sleeps between looks at the job: at the job's pace, until its progress
// reaches the next step, but at least kProgressInterval and at most kLongestPause, so the ring
// keeps up when the pace changes.
constexpr std::chrono::microseconds kProgressInterval{100'000};
constexpr std::chrono::microseconds kLongestPause{500'000};

inline int progressStep(float progress)
{
    return int(progress * kProgressSteps);
}

// The pause until the progress reaches target, at the pace it has kept since the follower first
// saw it at `from`, `elapsed` ago; the shortest while it has not moved.
inline std::chrono::microseconds pauseUntil(float target, float progress, float from,
                                            std::chrono::steady_clock::duration elapsed)
{
    const float moved = progress - from;
    if (moved <= 0)
        return kProgressInterval;
    const auto atPace =
        std::chrono::duration_cast<std::chrono::microseconds>(elapsed * double((target - progress) / moved));
    return std::clamp(atPace, kProgressInterval, kLongestPause);
}

// Follows the job until it has finished, sleeping between looks; a look comes at once when the
// job ends. From the first look at which the job has started, the display shows the determinate
// progress with "TapToCancel" once, then progress() whenever it has reached another step.
// Answers how the job ended, reading cancelled() before error(). A job here has the job flags
// started(), finished(), error(), cancelled() and progress(), and
// waitUntilFinished(timeout), which answers finished().
template <class Job>
Outcome follow(const Job &job, ProgressDisplay &display)
{
    using Clock = std::chrono::steady_clock;
    std::optional<std::pair<float, Clock::time_point>> firstLook; // the progress, and when
    std::optional<int> shownStep;
    while (!job.finished()) {
        auto pause = kProgressInterval;
        if (job.started()) {
            const float progress = job.progress();
            if (!firstLook) {
                firstLook.emplace(progress, Clock::now());
                display.setMode(ProgressDisplay::Mode::Determinate);
                display.setLabelText(QString::fromStdString(localized("TapToCancel")));
            }
            const int step = progressStep(progress);
            if (std::exchange(shownStep, step) != step)
                display.setProgress(progress);
            pause = pauseUntil(float(step + 1) / kProgressSteps, progress, firstLook->first,
                               Clock::now() - firstLook->second);
        }
        job.waitUntilFinished(pause);
    }
    if (job.cancelled())
        return Outcome::Cancelled;
    return job.error() ? Outcome::Failed : Outcome::Completed;
}

// A label with the spinner ("Loading", "Saving").
inline void showBusy(ProgressDisplay &display, const char *key)
{
    display.setLabelText(QString::fromStdString(localized(key)));
    display.setMode(ProgressDisplay::Mode::Indeterminate);
}

// The end: "Checkmark.png" with "Completed", or "Cross.png" with "Cancelled" or "Failed".
inline void showEnd(ProgressDisplay &display, Outcome outcome)
{
    const bool completed = outcome == Outcome::Completed;
    display.setCustomImage(completed ? "Checkmark.png" : "Cross.png");
    display.setLabelText(QString::fromStdString(
        localized(completed ? "Completed" : outcome == Outcome::Cancelled ? "Cancelled" : "Failed")));
    display.setMode(ProgressDisplay::Mode::CustomView);
}

} // namespace jobprogress
