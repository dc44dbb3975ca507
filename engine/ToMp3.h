#pragma once

#include "common/BackgroundJob.h"
#include "engine/ReadAhead.h"

#include <memory>
#include <string>

// A background job that turns one audio file into "temp.mp3" in the app's private temporary
// directory. The caller holds the job in a std::shared_ptr, calls convertWithUrl(), polls
// finished() (reading started() and progress() meanwhile, cancel() at any time), then reads
// cancelled() before error(), takes the file at audioURL() on success, and calls clearFiles().
//
// Each conversion runs on a thread of its own that shares ownership of the job (BackgroundJob),
// so a caller may drop the job at any time. After a cancel the output is deleted on the main
// thread (posted before finished is set; pump the main loop before looking). A later
// conversion of any kind overwrites the file.
class ToMp3 : public BackgroundJob {
public:
    // Resets the flags and starts converting the file at path; returns at once. cancel() stops
    // the conversion before its next block.
    void convertWithUrl(const std::string &path);
    // Deletes the output file if it exists; a failure is logged.
    void clearFiles() const;
    // The output path: "temp.mp3" in the private temporary directory.
    std::string audioURL() const;

protected:
    ToMp3() = default;

    // The conversion itself, on the job's thread. It reports failures through fail() and
    // progress through setProgress(), and watches cancelled() between blocks.
    virtual void convertThread(const std::string &path) = 0;
    // Opens the output and the encoder at the rate, sets started, encodes the blocks that
    // nextBlock fills until it answers false or the job is cancelled, and finishes the file.
    // nextBlock runs on a thread of its own, a few blocks ahead of the encoder (ReadAhead), and
    // is done when this returns. A failure ends the job with fail(); the caller's source stays
    // the caller's.
    void encodeToOutput(int sampleRate, size_t outputBytes, ReadAhead::Produce nextBlock);
    // Stores share done, kept within 0 to 1 (0 while the whole is unknown).
    void setProgress(double done, double whole);

private:
    void run(const std::string &path);
};
