#pragma once

#include <string>

class Recorder;

// Why a recording stopped by itself.
enum class RecorderFailure {
    DiskFull,  // its file could not be written (no space left, or another write error)
    InputLost, // the capture stream was lost (device unplugged, sound server gone)
};

// What a recorder tells its owner (the record screen), always on the main thread. Every
// operation does nothing unless overridden.
class RecorderDelegate {
public:
    virtual ~RecorderDelegate() = default;
    // The scheduled window has been written in full: the owner should stop the recording.
    // At most once per recording.
    virtual void recorderNeedFinishRecording(Recorder *) {}
    // The recording could not begin: its file, its encoder or the input device could not be
    // opened. Nothing was recorded and no file is left; the owner alerts and adds nothing to
    // the store. error says why, for the log.
    virtual void recorderDidFailToStart(Recorder *, const std::string & /*error*/) {}
    // The recording could not go on: the recorder has paused, nothing more is written, and what
    // was recorded is kept. The owner stops the recording as usual and alerts. At most once per
    // recording.
    virtual void recorderDidStopWithFailure(Recorder *, RecorderFailure, const std::string & /*error*/) {}
};
