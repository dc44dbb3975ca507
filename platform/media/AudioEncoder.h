#pragma once

#include "platform/media/RecordingJournal.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unistd.h>

// The writer of one audio file from mono signed 16-bit samples, whatever codes them:
// AudioFileWriter (FFmpeg's containers and codecs), Mp3Encoder (LAME), AmrWriter (opencore-amr).
// Each opens in its own way, since what it needs to know differs; from then on recorders and
// converters feed any of them the same way:
//
//   encoder.setJournal(&journal);   // before opening, for a durable recording
//   ... its own open(path, ...) ...
//   encoder.write(samples, count) for every block;   encoder.close();
//
// Every failure answers false with error() set, and nothing more is written after it. One thread
// at a time.
class AudioEncoder {
public:
    virtual ~AudioEncoder() = default;

    // Makes the next open durable: every write() hands its data to the file, synced to the disk
    // about once a second, and journal (which must outlive close()) marks the file until close()
    // completes it.
    void setJournal(RecordingJournal *journal) { journal_ = journal; }
    virtual bool write(const int16_t *samples, size_t count) = 0;
    // At a pause: hands to the file and the disk all that was written which the codec does not
    // still need for the samples that follow.
    virtual bool flush() { return isOpen() && error_.empty(); }
    // Finishes and closes the file; false when it is not open, when a write failed or when the
    // file could not be completed.
    virtual bool close() = 0;
    virtual bool isOpen() const = 0;
    // The first failure since the last open ("" when none).
    const std::string &error() const { return error_; }

protected:
    // Syncs the file behind fd and the journal that marks it to the disk.
    void syncToDisk(int fd)
    {
        ::fdatasync(fd);
        if (journal_)
            journal_->sync();
    }

    RecordingJournal *journal_ = nullptr;
    std::string error_;
};
