#pragma once

// The players' skip step in seconds, kept under "StepSeconds" and shared by the list's playback
// bar and the preview player: a stored 0 (or less) or no value reads as 5, above 20 as 20.
namespace StepSeconds {
int read();
// Stores the step (0 or less as 5, above 20 as 20) and writes the settings at once.
void store(int seconds);
// One step up (20 wraps to 1) or down (1 wraps to 20).
int next(int seconds, bool up);
} // namespace StepSeconds
