#pragma once

#include "platform/services/NowPlaying.h"

#include <vector>

// A now-playing display that shows nothing and records what it was told; tests send remote
// events to the receiver with deliver().
class FakeNowPlaying : public NowPlaying {
public:
    // Installs a fresh fake as the shared instance and answers it.
    static FakeNowPlaying &install();

    void seeked(double position) override { seeks.push_back(position); }

    std::vector<double> seeks;
    int infoChanges = 0;
    std::vector<NowPlayingState> states;

protected:
    void nowPlayingInfoDidChange() override { ++infoChanges; }
    void playbackStateDidChange() override { states.push_back(playbackState()); }
};
