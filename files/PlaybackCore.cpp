/*
 * Stateless skip and slider arithmetic, plus the dispatch of remote commands to control callbacks.
 */
#include "files/PlaybackCore.h"

#include <algorithm>

namespace PlaybackCore {

double skipBack(double current, double step)
{
    return std::max(0.0, current - step);
}

double skipForward(double current, double step, double duration)
{
    // With a duration of 60 and a step of 15, a position of 40 goes to 55, while 50 wraps to 0
    // instead of 65.
    return current + step >= duration ? 0 : current + step;
}

double sliderTarget(double value, double duration)
{
    return value >= duration ? 0 : value;
}

void receiveRemoteControl(RemoteControlEvent event, const Controls &controls)
{
    // Each control an event reaches must be set, since calling an empty std::function throws
    // std::bad_function_call.
    switch (event) {
    case RemoteControlEvent::Play:
        controls.play();
        break;
    case RemoteControlEvent::Pause:
        controls.pause();
        break;
    case RemoteControlEvent::NextTrack:
        controls.skipForward();
        break;
    case RemoteControlEvent::PreviousTrack:
        controls.skipBack();
        break;
    default: // the toggle and stop arrive as play or pause
        break;
    }
}

} // namespace PlaybackCore
