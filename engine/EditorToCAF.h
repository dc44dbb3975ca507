#pragma once

#include "engine/Editor.h"

// The editor's CAF output: Apple Lossless (16-bit) in "temp.caf" at the job's rate.
class EditorToCAF : public Editor {
public:
    EditorToCAF() = default;

protected:
    std::string format() const override { return "caf"; }
    std::string fileType() const override { return "caf"; }
    std::optional<AudioSettings> outputSettings() const override;
};
