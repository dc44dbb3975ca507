#pragma once

#include "engine/Editor.h"

// The editor's AAC output: the job writes AAC in "temp.m4a" at the job's rate (bit rate as for
// M4A), then copies its packets, without decoding them, into an ADTS stream "temp.aac", with a
// share of the progress of its own and a cancel check per packet. Once finished, format() and
// outputAudioURL() name temp.aac; temp.m4a stays until clearFiles().
class EditorToAAC : public Editor {
public:
    EditorToAAC() = default;

    std::string toFormat() const override { return "aac"; }

protected:
    std::string format() const override { return finished() ? "aac" : "m4a"; }
    std::string fileType() const override { return "ipod"; }
    std::optional<AudioSettings> outputSettings() const override;
    float subProcessScale() const override;
    float mainProcessScale() const override;
    float selfProcessScale() const;
    void endProcess() override;
};
