#pragma once

#include "platform/services/NowPlaying.h"

#include <functional>

// What the list's inline player (FileListPlayback) and the preview player (PeekSession) do
// alike: where a skip or a let-go slider puts the player, and which control a remote command
// of the desktop is.
namespace PlaybackCore {

// A skip back by step seconds: never before the start.
double skipBack(double current, double step);
// A skip forward by step seconds: past the end is the start of the file.
double skipForward(double current, double step, double duration);
// The slider let go at value: at or past the end is the start of the file.
double sliderTarget(double value, double duration);

// The controls a remote command reaches: the toggle and stop arrive as play or pause, next and
// previous skip forward and back by the skip step.
struct Controls {
    std::function<void()> play;
    std::function<void()> pause;
    std::function<void()> skipForward;
    std::function<void()> skipBack;
};
void receiveRemoteControl(RemoteControlEvent event, const Controls &controls);

} // namespace PlaybackCore
