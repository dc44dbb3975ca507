#pragma once

#include "engine/AmrWriter.h"
#include "engine/Editor.h"

#include <vector>

// The editor's AMR output: reads the composition at 8000 Hz whatever its sources, and encodes
// it itself into "temp.amr" (AMR-NB 4.75 kbit/s, the level rule of the recorder) in batches of
// three reader buffers collected in one area. A buffer that would not fit the area is preceded
// by a flush, so no reader buffer size can overrun it. An output that cannot be created fails
// the job.
class EditorToAMR : public Editor {
public:
    EditorToAMR() : Editor(AudioFormats::get(AudioFormat::Id::AMR)) {}

protected:
    float sampleRate() const override { return float(output().recordingRate); }
    void subStart() override;
    void subWrite(const uint8_t *bytes, uint32_t totalLength) override;
    void subStop() override;

private:
    void flashWriteBuffer();

    static constexpr size_t kCollectSamples = 264600 / 2;
    AmrWriter writer_;
    std::vector<int16_t> writeBuffer_;
    int writeBufferIndex_ = 0;
};
