#pragma once

#include "common/AudioFormats.h"
#include "engine/Mp3Encoder.h"
#include "engine/Recorder.h"

// MP3 at 44100 Hz mono with the app's LAME settings, through an encoder of its own that the base
// feeds. The encoder lives from subStart to the end of subStop, where the VBR tag is written into
// the first frame.
class MP3Recorder : public Recorder {
protected:
    friend class Recorder;
    MP3Recorder() : Recorder(AudioFormats::get(AudioFormat::Id::MP3)) {}
    bool subStart(std::string *error) override;

private:
    Mp3Encoder mp3_{88200};
};
