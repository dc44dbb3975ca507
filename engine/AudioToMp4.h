#pragma once

#include "engine/ToMp4.h"

#include <memory>

class Asset;

// Makes a movie of any recording the media layer can read: its audio tracks mixed down to mono
// at 44100 Hz, as AAC at 44100 bit/s. A source without audio (or one that cannot be read) ends
// with error() and no movie; a read failure midway ends with error(). See ToMp4 for the job.
class AudioToMp4 : public ToMp4 {
public:
    AudioToMp4() = default;

protected:
    bool convertWithUrlThread(const std::string &path) override;
    AudioSettings audioSettings() const override;
    bool writeAudio(AssetWriter &writer) override;

private:
    std::shared_ptr<const Asset> asset_;
};
