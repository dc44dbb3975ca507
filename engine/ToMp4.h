#pragma once

#include "common/BackgroundJob.h"
#include "platform/media/AudioSettings.h"
#include "platform/media/PixelBuffer.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

class Asset;
class AssetWriter;
class QImage;

// A background job that turns one recording into a movie the photo album takes: the
// recording's audio in mono AAC and the still picture "Empty.png" as its H.264 video, 640 × 480,
// shown for the whole movie. The movie is "temp.mp4" in the app's private temporary directory,
// or "temp.mov" when an MPEG-4 movie cannot be exported here.
//
// The caller holds the job in a std::shared_ptr, calls convertWithUrl(), polls finished()
// (reading started() and progress() meanwhile, cancel() at any time), then reads cancelled()
// before error(), takes the movie at videoURL() on success, and calls clearFiles().
//
// Each conversion runs on a thread of its own that shares ownership of the job (BackgroundJob);
// once the audio and the picture are in, the writer finishes the movie on a worker thread,
// which sets finished() last. The writer takes data synchronously: its audio input is ready
// from the start of writing until the end or a failure, which ends the audio with error().
// After a cancel the movie is deleted on the main thread (posted before finished is set; pump
// the main loop before looking). A later conversion overwrites the movie.
class ToMp4 : public BackgroundJob {
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;

    ~ToMp4() override;

    // Resets the flags and starts converting the recording at path; returns at once. cancel()
    // stops the conversion before its next block of audio.
    void convertWithUrl(const std::string &path);
    // Deletes the movie if it exists; a failure is logged.
    void clearFiles() const;
    // The movie; empty until the conversion has chosen its container.
    std::string videoURL() const;

    // Whether the movie's audio input takes more data now.
    bool isReadyForMoreMediaData() const { return ready_; }

    // A new width × height picture, black, with the image drawn unscaled at its top-left
    // corner (what lies outside the buffer is cut off; transparency shows the black).
    static PixelBuffer pixelBufferFromCGImage(const QImage &image, int width, int height);

protected:
    ToMp4() = default;

    // The conversion on the job's thread: opens the source, then runs convertWithAsset(). Answers
    // whether the writer took over the end of the job (it then sets finished).
    virtual bool convertWithUrlThread(const std::string &path) = 0;
    // The settings of the movie's audio input.
    virtual AudioSettings audioSettings() const = 0;
    // Starts the writer (startWriting()) and appends the whole audio, watching cancelled() and
    // isReadyForMoreMediaData() between blocks. False when the job ends here, before the writer
    // started.
    virtual bool writeAudio(AssetWriter &writer) = 0;

    // Chooses the container by the export check of the asset, makes the writer, has the audio
    // written, adds the still picture at time 0 and finishes the movie. allTime is the
    // source's length in seconds (for the progress).
    bool convertWithAsset(const Asset &asset, double allTime);
    bool startWriting(AssetWriter &writer);
    // Whether the next block of audio is to be appended: not after a cancel or once the audio
    // input no longer takes data (the writer failed).
    bool takesMoreAudio() const { return !cancelled() && ready_; }
    // Stores seconds done over the source's length, kept within 0 to 1 (0 while the length is
    // unknown).
    void setProgress(double seconds);

private:
    void run(const std::string &path);
    void appendStillPicture(AssetWriter &writer);
    void writerFinished();
    // The end of every conversion (BackgroundJob::finish), the movie deleted after a cancel.
    void endJob();
    static std::string videoURLWithExt(const std::string &extension);

    std::atomic<bool> ready_ = false;
    double allTime_ = 0;
    mutable std::mutex urlMutex_;
    std::string videoURL_;
    std::shared_ptr<AssetWriter> writer_;
};
