#pragma once

#include "platform/media/MediaFormats.h"
#include "platform/media/RecordingJournal.h"

#include <cstdint>
#include <string>
#include <vector>

// Makes a recording that was cut short (a crash, a kill, a power cut, a full disk) whole again in
// place, from what reached its file and its journal:
//   WAV, AIFF   the header's sizes from the data on disk (no new space needed)
//   CAF         the data size and the packet table from the journal's packet sizes
//   M4A, MP4    the fragments joined into a standard file (defragment)
//   AAC, AMR    cut after the last whole frame
//   MP3         cut after the last whole frame, its Xing tag computed for the frames left
// A recording cut while paused has, beside its journal, the audio its encoder still held (MP3,
// AAC, M4A, MP4, CAF: HeldAudio); when it was kept for exactly the packets the file has, it is
// encoded after them, so nothing recorded before the pause is lost. Held audio that is damaged or
// does not fit is logged and left out, and the recording repaired as without it.
// Complete files are never touched: only the recordings named by a journal are repaired.
class RecordingRepair {
public:
    // Repairs the recordings of the journals left in Library/Incomplete (start-up); the journal
    // of a repaired or vanished recording goes. Answers how many recordings were repaired.
    static int repairIncomplete();
    static bool repair(const RecordingJournal::Entry &entry, std::string *error);
    // Rewrites a fragmented M4A/MP4 (container) of AAC as a standard one with the encoder's
    // priming cut by an edit list; totalSamples, when known (>= 0), is the exact length, else
    // whole packets count. The appended packets of AAC, when given, follow the file's.
    static bool defragment(const std::string &path, MediaFormats::Container container, int64_t totalSamples, std::string *error,
                           const std::vector<std::string> &appended = {});
};
