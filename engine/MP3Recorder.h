#pragma once

#include "engine/Mp3Encoder.h"
#include "engine/Recorder.h"

// MP3 at 44100 Hz mono with the app's LAME settings; writes its own file. The encoder lives from
// subStart to the end of subStop, where the VBR tag is written into the first frame.
class MP3Recorder : public Recorder {
public:
    std::string format() const override;

protected:
    friend class Recorder;
    MP3Recorder() = default;
    void subDataFormat(AudioStreamDescription &description) const override;
    bool subStart(std::string *error) override;
    void subStop() override;
    void subWriteAudioBuffer(const AudioInputBuffer &buffer) override;

private:
    static constexpr int rate = 44100;
    Mp3Encoder mp3_{88200};
};
