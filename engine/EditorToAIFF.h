#pragma once

#include "engine/Editor.h"

// The editor's AIFF output: 16-bit big-endian PCM in "temp.aiff" at the job's rate.
class EditorToAIFF : public Editor {
public:
    EditorToAIFF() = default;

protected:
    std::string format() const override { return "aiff"; }
    std::string fileType() const override { return "aiff"; }
    std::optional<AudioSettings> outputSettings() const override;
};
