#pragma once

#include "engine/Editor.h"

// The editor's CAF output: Apple Lossless (16-bit) in "temp.caf" at the job's rate.
class EditorToCAF : public Editor {
public:
    EditorToCAF() : Editor(AudioFormats::get(AudioFormat::Id::CAF)) {}
};
