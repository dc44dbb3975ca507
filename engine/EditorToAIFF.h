#pragma once

#include "engine/Editor.h"

// The editor's AIFF output: 16-bit big-endian PCM in "temp.aiff" at the job's rate.
class EditorToAIFF : public Editor {
public:
    EditorToAIFF() : Editor(AudioFormats::get(AudioFormat::Id::AIFF)) {}
};
