#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// The mark of a recording still being written: a small file in Library/Incomplete named after
// the recording's inode, holding its path and, for containers whose index is written only at
// the end (CAF), the size of every packet that has reached the recording's file. A clean finish
// removes it; one left behind names a recording cut short by a crash or a full disk, which the
// next start repairs from it (RecordingRepair). Beside it, a paused recording keeps the audio
// its encoder still holds (heldAudioPath, HeldAudio), which goes with the journal.
//
//   RecordingJournal journal;
//   journal.open(path);                 after the recording's file is created
//   journal.addPacket(size) ...         as packets are written
//   journal.commit();                   once the file's data has been flushed
//   journal.sync();                     once the file's data has been synced to the disk
//   journal.finish();                   after the file was finished whole
//
// Write failures of the journal are logged once; the recording goes on. One thread at a time.
class RecordingJournal {
public:
    struct Entry {
        std::string journalPath;
        std::string path; // the recording as it was named when it began
        dev_t device = 0;
        ino_t inode = 0;
        std::vector<uint32_t> packetSizes;
    };

    RecordingJournal() = default;
    ~RecordingJournal();
    RecordingJournal(const RecordingJournal &) = delete;
    RecordingJournal &operator=(const RecordingJournal &) = delete;

    bool open(const std::string &recordingPath);
    void addPacket(uint32_t size) { pending_.push_back(size); }
    // Appends the packets added since the last commit.
    void commit();
    // Hands what was written to the disk; the writer calls it when it syncs the recording.
    void sync();
    // The recording is whole: the journal goes.
    void finish();
    bool isOpen() const { return fd_ >= 0; }
    const std::string &path() const { return path_; }

    static std::string directory();
    // Where the audio an encoder held at a pause is kept, beside the journal at journalPath.
    static std::string heldAudioPath(const std::string &journalPath);
    // Removes the journal at journalPath and what is kept beside it.
    static void discard(const std::string &journalPath);
    // The journals left by recordings that never finished.
    static std::vector<Entry> pending();
    static Entry read(const std::string &journalPath);

private:
    void logFailure(const char *what);

    int fd_ = -1;
    std::string path_;
    std::vector<uint32_t> pending_;
    bool failureLogged_ = false;
};
