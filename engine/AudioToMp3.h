#pragma once

#include "engine/ToMp3.h"

// Converts the audio of any file the app can read (audio or video) to MP3 at 44100 Hz: all
// audio tracks are read mixed down to mono 16-bit PCM at 44100 Hz and encoded buffer by buffer.
// A file without an audio track (also one that cannot be read at all) ends with error() and
// writes nothing; a read failure on the way ends with error(). See ToMp3 for the job's flags
// and threads.
class AudioToMp3 : public ToMp3 {
public:
    AudioToMp3() = default;

protected:
    void convertThread(const std::string &path) override;
};
