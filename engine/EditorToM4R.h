#pragma once

#include "engine/Editor.h"

// The editor's ringtone output: AAC in "temp.m4r" (an M4A file) at the job's rate. A ringtone
// (isRing) without a chosen range is trimmed to its first 40 s, and one made from a source
// longer than 10 s fades in from silence over its first 10 s.
class EditorToM4R : public Editor {
public:
    EditorToM4R() : Editor(AudioFormats::get(AudioFormat::Id::M4R)) {}

    double endTime() const override;

protected:
    void subAudioMix() override;
};
