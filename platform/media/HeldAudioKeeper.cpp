/*
 * Keeps what a durable encoder needs to save the audio its codec still holds at a pause. start
 * resets the codec settings, the sample count and the window of recent samples. given adds each
 * block to that window and removes any saved file once new samples arrive. save cuts the held span
 * out of the window and writes it beside the journal.
 */
#include "platform/media/HeldAudioKeeper.h"

#include "platform/core/Log.h"

#include <algorithm>
#include <unistd.h>

void HeldAudioKeeper::start(const RecordingJournal *journal, const std::string &recordingPath, HeldAudio::Codec codec, int sampleRate, int bitRate,
                            int samplesPerPacket)
{
    journal_ = journal;
    recordingPath_ = recordingPath;
    format_ = HeldAudio::Held{codec, sampleRate, bitRate, samplesPerPacket, {}, 0, {}};
    samplesGiven_ = 0;
    recent_.clear();
    saved_ = false;
}

std::string HeldAudioKeeper::heldAudioPath() const
{
    return RecordingJournal::heldAudioPath(journal_->path());
}

void HeldAudioKeeper::given(const int16_t *samples, size_t count)
{
    if (!journal_)
        return;
    // Samples after a save mean the file has moved past the pause, so the saved audio no longer
    // matches it.
    if (saved_) {
        ::unlink(heldAudioPath().c_str());
        saved_ = false;
    }
    samplesGiven_ += int64_t(count);
    const size_t keep = size_t(format_.sampleRate);
    recent_.insert(recent_.end(), samples, samples + count);
    // The window grows to two seconds and is then cut back to the last second. At 44100 Hz it
    // grows to 88200 samples and then drops to 44100, so it always holds at least a second once
    // that much has been given.
    if (recent_.size() > 2 * keep)
        recent_.erase(recent_.begin(), recent_.end() - long(keep));
}

void HeldAudioKeeper::save(const HeldAudio::Packets &filePackets)
{
    if (!journal_ || !journal_->isOpen())
        return;
    HeldAudio::Held held = format_;
    held.packets = filePackets;
    held.totalSamples = samplesGiven_;
    const int64_t first = held.firstSample();
    const int64_t from = std::max<int64_t>(first, 0); // before it, the recording's start: silence
    // The window's first sample has the index samplesGiven_ minus its size, so an earlier start is
    // no longer kept.
    if (from < samplesGiven_ - int64_t(recent_.size())) {
        Log::write("Could not keep the audio held at the pause of %@: it is not among the last second's", {recordingPath_});
        return;
    }
    // When first is negative, its from − first samples before the recording's start are written as
    // zeros.
    held.samples.assign(size_t(from - first), 0);
    // The last samplesGiven_ − from samples of the window, which end at the newest sample given.
    held.samples.insert(held.samples.end(), recent_.end() - (samplesGiven_ - from), recent_.end());
    std::string reason;
    saved_ = HeldAudio::save(heldAudioPath(), held, &reason);
    if (!saved_)
        Log::write("Could not keep the audio held at the pause of %@: %@", {recordingPath_, reason});
}
