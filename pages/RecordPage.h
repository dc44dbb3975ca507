#pragma once

// The record page as the holder of the pages and the remote commands (watch, quick actions)
// reach it. Main thread only.
class RecordPage {
public:
    virtual ~RecordPage() = default;

    // A recorder exists, recording or paused.
    virtual bool isRecording() const = 0;
    // The recorder is not recording (also when there is none).
    virtual bool pasued() const = 0;
    // Elapsed recording time in seconds; 0 without a recorder.
    virtual double currentTime() const = 0;

    // The watch's "record", "pause" and "stop".
    virtual void recordW() = 0;
    virtual void pauseW() = 0;
    virtual void stopW() = 0;

    // The quick actions "one" to "four": each sets up its mode and starts, unless a recording
    // exists or a start is under way.
    virtual void recordWithNowPlaying() = 0;
    virtual void recordOnlyWhenSpeaking() = 0;
    virtual void recordWithIncreaseVolume() = 0;
    virtual void recordAtScheduledTime() = 0;

    // Layout and rotation.
    // The pages are side by side: reset the level smoothing and disable the List button.
    virtual void list() = 0;
    // Places the mix-source player's view; after every layout pass.
    virtual void layoutLevelMeterView() = 0;
    // Closes a sheet on screen without a choice (a rotation).
    virtual void hiddenActionSheet() = 0;
    // Closes the scheduled window's pickers (a rotation, the pages moving).
    virtual void hiddenTimingPiker() = 0;
};
