#pragma once

#include "engine/Editor.h"

// The editor's WAV output: 16-bit little-endian PCM, mono, at the job's rate, in "temp.wav".
class EditorToWAV : public Editor {
public:
    EditorToWAV() = default;

protected:
    std::string format() const override { return "wav"; }
    std::string fileType() const override { return "wav"; }
    std::optional<AudioSettings> outputSettings() const override;
};
