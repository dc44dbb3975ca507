#pragma once

#include "engine/AACRecorder.h"

// The AAC stream of AACRecorder in an M4A file. 44100 Hz mono; the base writes the file.
class M4ARecorder : public AACRecorder {
protected:
    friend class Recorder;
    M4ARecorder() : AACRecorder(AudioFormats::get(AudioFormat::Id::M4A)) {}
};
