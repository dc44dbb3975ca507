#pragma once

#include "engine/Editor.h"

// The editor's MPEG-4 output: AAC in "temp.mp4" at the job's rate, with a bit rate of as many
// bits per second.
class EditorToMP4 : public Editor {
public:
    EditorToMP4() : Editor(AudioFormats::get(AudioFormat::Id::MP4)) {}
};
