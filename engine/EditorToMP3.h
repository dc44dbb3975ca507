#pragma once

#include "engine/Editor.h"
#include "engine/Mp3Encoder.h"

// The editor's MP3 output: encodes the samples itself with the app's LAME settings at the job's
// rate (8000 or 44100 Hz) into "temp.mp3", with the variable-bitrate tag written at the end.
// An output that cannot be created fails the job.
class EditorToMP3 : public Editor {
public:
    EditorToMP3() : Editor(AudioFormats::get(AudioFormat::Id::MP3)) {}

protected:
    void subStart() override;
    void subWrite(const uint8_t *bytes, uint32_t totalLength) override;
    void subStop() override;

private:
    Mp3Encoder encoder_{88200};
};
