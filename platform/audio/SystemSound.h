#pragma once

#include <vector>

// The short system sounds of the recorder: 1113 before a recording begins, 1114 after it ends.
// Each is a bundled sound ("sounds/<id>.wav") played through PulseAudio on a worker thread;
// without a server it is skipped silently. play() returns at once.
class SystemSound {
public:
    static void play(int soundId);
    // Every id asked for, in order, also those skipped (for tests).
    static std::vector<int> played();
    static void clearPlayed();
};
