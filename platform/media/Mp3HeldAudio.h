#pragma once

#include "platform/media/Mp3InfoTag.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The samples an MP3 encoder has taken but not yet put in whole frames of its file: LAME keeps
// its look-ahead and the frames its bit reservoir may still fill, about a fifth of a second,
// until the flush at the end. At a pause a durable encoder saves them beside the recording's
// journal (RecordingJournal::heldAudioPath), so that the repair after a crash while paused encodes
// them after the file's last whole frame and keeps everything recorded before the pause.
//
// The saved samples begin two frames before the audio the file's frames end with: a new encoder
// spends those two frames on its start-up (its delay, its filters' memory), they are dropped, and
// the first frame appended is encoded from the same samples, on the same frame grid, as the one
// the file lacks; frames appended have no bit reservoir, so each decodes on its own.
class Mp3HeldAudio {
public:
    struct Held {
        int sampleRate = 0;
        Mp3InfoTag::Frames frames; // the file's whole frames when it was saved
        int64_t totalSamples = 0;  // every sample the encoder was given
        std::vector<int16_t> samples; // from firstSample(frames) up to totalSamples
    };

    // The first sample to save for a file with these whole frames; before 0 it is silence.
    static int64_t firstSample(const Mp3InfoTag::Frames &frames);
    // Writes held to path whole (a crash leaves the old file or the new) and syncs it.
    static bool save(const std::string &path, const Held &held, std::string *reason);
    // nullopt with the reason when path is damaged; with "" when there is no such file.
    static std::optional<Held> load(const std::string &path, std::string *reason);
    // Encodes held's samples after the whole frames of the MP3 file behind fd, when they are the
    // frames it was saved after; answers the audio's whole length in samples. Otherwise answers
    // nullopt with the reason, and the file's whole frames are as they were.
    static std::optional<int64_t> appendTo(int fd, const Held &held, std::string *reason);
};
