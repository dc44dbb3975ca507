#pragma once

#include "engine/Editor.h"

// The editor's M4A output: AAC in "temp.m4a" at the job's rate, with a bit rate of as many
// bits per second (44100 or 8000).
class EditorToM4A : public Editor {
public:
    EditorToM4A() : Editor(AudioFormats::get(AudioFormat::Id::M4A)) {}
};
