#pragma once

#include "platform/core/LocalizedStrings.h"
#include "platform/ui/ProgressDisplay.h"

#include <chrono>
#include <thread>
#include <utility>

// Following a background job (an edit, a conversion) on a progress display, from the worker
// that runs under the overlay. A job here is anything with the job flags started(),
// finished(), error(), cancelled() and progress().
namespace jobprogress {

enum class Outcome { Completed, Cancelled, Failed };

// Polls the job until it has finished: from the first round in which it has started, the
// display shows the round progress with "TapToCancel" once, then follows progress() in every
// round. Between rounds it pauses, or only yields when pause is zero. Answers how the job
// ended, reading cancelled() before error().
template <class Job>
Outcome follow(const Job &job, ProgressDisplay &display, std::chrono::milliseconds pause = {})
{
    bool shownStarted = false;
    while (!job.finished()) {
        if (job.started()) {
            if (!std::exchange(shownStarted, true)) {
                display.setMode(ProgressDisplay::Mode::Determinate);
                display.setLabelText(QString::fromStdString(localized("TapToCancel")));
            }
            display.setProgress(job.progress());
        }
        if (pause.count() > 0)
            std::this_thread::sleep_for(pause);
        else
            std::this_thread::yield();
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
