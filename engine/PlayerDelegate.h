#pragma once

class Player;

// What a player tells its owner (the list table). Every operation does nothing unless
// overridden. ApplePlayer calls on the main thread; AMRPlayer reports the end on its output
// queue's thread, so the owner hands each call to the main thread before acting on it.
class PlayerDelegate {
public:
    virtual ~PlayerDelegate() = default;
    // Play reached the end (true) or stopped on a decoding error (false). The player still reads
    // as playing until the owner stops it.
    virtual void playerDidFinishPlaying(Player *, bool /*successfully*/) {}
    virtual void playerBeginInterruption(Player *) {}
    // The interruption ended; options is 1 when playback should resume, else 0.
    virtual void playerEndInterruption(Player *, unsigned /*options*/) {}
};
