#pragma once

#include "engine/Editor.h"

// The editor's WAV output: 16-bit little-endian PCM, mono, at the job's rate, in "temp.wav".
class EditorToWAV : public Editor {
public:
    EditorToWAV() : Editor(AudioFormats::get(AudioFormat::Id::WAV)) {}
};
