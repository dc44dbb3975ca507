#pragma once

#include "platform/core/LocalizedStrings.h"
#include "platform/ui/ProgressDisplay.h"

#include <chrono>
#include <optional>
#include <utility>

// Following a background job (an edit, a conversion) on a progress display, from the worker
// that runs under the overlay.
namespace jobprogress {

enum class Outcome { Completed, Cancelled, Failed };

// How often the progress is shown at most: ten times a second moves the ring smoothly enough,
// and each showing costs a wake-up here and a redraw of the overlay on the main thread.
constexpr std::chrono::microseconds kProgressInterval{100'000};

// Follows the job until it has finished, sleeping between rounds: a round comes when the job
// ends, else once per interval. From the first round in which the job has started, the display
// shows the round progress with "TapToCancel" once, then progress() whenever it has changed.
// Answers how the job ended, reading cancelled() before error(). A job here has the job flags
// started(), finished(), error(), cancelled() and progress(), and
// waitUntilFinished(timeout), which answers finished().
template <class Job>
Outcome follow(const Job &job, ProgressDisplay &display)
{
    bool shownStarted = false;
    std::optional<float> shown;
    while (!job.finished()) {
        if (job.started()) {
            if (!std::exchange(shownStarted, true)) {
                display.setMode(ProgressDisplay::Mode::Determinate);
                display.setLabelText(QString::fromStdString(localized("TapToCancel")));
            }
            const float progress = job.progress();
            if (shown != progress)
                display.setProgress(*(shown = progress));
        }
        job.waitUntilFinished(kProgressInterval);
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
