#pragma once

#include "engine/Editor.h"

// The editor's AAC output: the job writes AAC in "temp.m4a" at the job's rate (bit rate as for
// M4A), then copies its packets, without decoding them, into an ADTS stream "temp.aac", with a
// share of the progress of its own and a cancel check per packet. Once finished, format() and
// outputAudioURL() name temp.aac; temp.m4a stays until clearFiles().
class EditorToAAC : public Editor {
public:
    EditorToAAC() : Editor(AudioFormats::get(AudioFormat::Id::AAC)) {}

    std::string toFormat() const override { return std::string(output().extension); }

protected:
    std::string format() const override;
    std::string fileType() const override { return std::string(inM4A().muxer()); }
    float subProcessScale() const override;
    float mainProcessScale() const override;
    float selfProcessScale() const;
    // The M4A file the job writes before the repackaging.
    static const AudioFormat &inM4A() { return AudioFormats::get(AudioFormat::Id::M4A); }
    void endProcess() override;
};
