#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

// A background job that turns one audio file into "temp.mp3" in the app's private temporary
// directory. The caller holds the job in a std::shared_ptr, calls convertWithUrl(), polls
// finished() (reading started() and progress() meanwhile, cancel() at any time), then reads
// cancelled() before error(), takes the file at audioURL() on success, and calls clearFiles().
//
// Each conversion runs on a detached thread of its own that shares ownership of the job, so a
// caller may drop the job at any time. The flags are atomics; finished() is set last, on every
// way out. After a cancel the output is deleted on the main thread (posted before finished is
// set; pump the main loop before looking). A later conversion of any kind overwrites the file.
class ToMp3 : public std::enable_shared_from_this<ToMp3> {
public:
    virtual ~ToMp3() = default;
    ToMp3(const ToMp3 &) = delete;
    ToMp3 &operator=(const ToMp3 &) = delete;

    // Resets the flags and starts converting the file at path; returns at once.
    void convertWithUrl(const std::string &path);
    // Asks the conversion to stop before its next block.
    void cancel() { cancelled_ = true; }
    // Deletes the output file if it exists; a failure is logged.
    void clearFiles() const;
    // The output path: "temp.mp3" in the private temporary directory.
    std::string audioURL() const;

    bool started() const { return started_; }
    bool finished() const { return finished_.load(std::memory_order_acquire); }
    bool error() const { return error_; }
    bool cancelled() const { return cancelled_; }
    float progress() const { return progress_; }

protected:
    ToMp3() = default;

    // The conversion itself, on the job's thread. It reports failures through fail() and
    // progress through setProgress(), and watches cancelled() between blocks.
    virtual void convertThread(const std::string &path) = 0;
    void fail(const std::string &message);
    // Opens the output and the encoder at the rate, sets started, encodes the blocks that
    // nextBlock hands over until it answers an empty one or the job is cancelled, and finishes
    // the file. A failure ends the job with fail(); the caller's source stays the caller's.
    void encodeToOutput(int sampleRate, size_t outputBytes, const std::function<std::span<const int16_t>()> &nextBlock);
    // Stores share done, kept within 0 to 1 (0 while the whole is unknown).
    void setProgress(double done, double whole);

private:
    void run(const std::string &path);

    std::atomic<bool> started_ = false;
    std::atomic<bool> finished_ = false;
    std::atomic<bool> error_ = false;
    std::atomic<bool> cancelled_ = false;
    std::atomic<float> progress_ = 0;
};
