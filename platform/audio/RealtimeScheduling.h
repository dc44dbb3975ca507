#pragma once

// Sound threads ask for real-time scheduling, so that a busy machine does not hold them up
// while the device waits for audio: round-robin at the lowest real-time priority, above every
// ordinary thread and below the sound server's own. Where the system does not allow it (no
// privilege and a real-time priority limit of 0, as for most desktop users) the thread goes on
// as it was.
namespace RealtimeScheduling {

// For the calling thread; answers whether it was granted.
bool request();

} // namespace RealtimeScheduling
