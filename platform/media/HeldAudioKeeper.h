#pragma once

#include "platform/media/HeldAudio.h"
#include "platform/media/RecordingJournal.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What a durable encoder keeps of the samples it is given, so that at a pause it can save the
// audio its codec still holds beside the recording's journal (HeldAudio): the last second or more
// of them. The saved audio describes the file as it stands at the pause; the first samples given
// after it (a resume) remove it, since the file then moves on.
//
//   keeper.start(journal, path, codec, rate, bitRate, samplesPerPacket);   when the encoder opens
//   keeper.given(samples, count);                           for every block, before encoding it
//   keeper.save(filePackets);                               at a pause, once the file is synced
//
// Without a journal (not a durable encoder) it keeps nothing. A failure to save is logged; the
// recording goes on. One thread at a time.
class HeldAudioKeeper {
public:
    void start(const RecordingJournal *journal, const std::string &recordingPath, HeldAudio::Codec codec, int sampleRate, int bitRate,
               int samplesPerPacket);
    void given(const int16_t *samples, size_t count);
    // Saves what the codec holds of the samples given, for a file whose whole packets are these.
    void save(const HeldAudio::Packets &filePackets);

private:
    std::string heldAudioPath() const;

    const RecordingJournal *journal_ = nullptr;
    std::string recordingPath_;
    HeldAudio::Held format_; // the codec and its settings; no samples
    int64_t samplesGiven_ = 0;
    std::vector<int16_t> recent_; // the last samples given, a second or more
    bool saved_ = false;
};
