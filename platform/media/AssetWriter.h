#pragma once

#include "platform/media/AudioSettings.h"
#include "platform/media/MediaTime.h"
#include "platform/media/SampleBuffer.h"
#include "platform/media/VideoSettings.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class AudioFileWriter;
class PixelBuffer;
class VideoStreamWriter;

// Writes one audio file, or a movie, from mono 16-bit sample buffers handed over in real time.
//
// The container is chosen by its muxer name and must suit the input's format:
//   "ipod" (M4A, M4R) and "mp4" take AAC; "caf" takes Apple Lossless; "aiff" takes big-endian
//   and "wav" little-endian 16-bit PCM. A movie ("mp4" or "mov") takes AAC audio and an H.264
//   video input.
// Use: addAudioInput (and addVideoInput), startWriting, startSessionAtSourceTime(0), then
// appendSampleBuffer and appendPixelBuffer while isReadyForMoreMediaData(), markAsFinished,
// finishWriting(completion). Buffers are timed by the count of samples appended, so the file
// is one continuous stream from time 0. A picture is shown from its time until the next one,
// the last until the end of the audio.
//
// Readiness is true from startWriting until markAsFinished or a failure; the observer hears
// every change at once, on the thread that caused it. finishWriting flushes the encoder and
// writes the trailer on a worker thread, then runs the completion there; status() and error()
// tell how it went. Calls other than status(), error() and isReadyForMoreMediaData() come from
// one thread at a time.
class AssetWriter {
public:
    enum class Status { Unknown, Writing, Completed, Failed };

    AssetWriter(std::string path, std::string fileType);
    ~AssetWriter();
    AssetWriter(const AssetWriter &) = delete;
    AssetWriter &operator=(const AssetWriter &) = delete;

    // Fails (false) for a container and format that do not go together, or a second input.
    bool addAudioInput(const AudioSettings &settings);
    // Adds the H.264 video input of a movie; fails for a container other than "mp4" and "mov",
    // a second video input or when no H.264 encoder is there.
    bool addVideoInput(const VideoSettings &settings);
    void setReadinessObserver(std::function<void(bool ready)> observer);
    // Creates the file and writes its header; false (status Failed, error set) when it cannot.
    bool startWriting();
    // The session starts at time 0; other start times are not supported and are ignored.
    void startSessionAtSourceTime(MediaTime) {}
    bool isReadyForMoreMediaData() const { return ready_; }
    bool appendSampleBuffer(const SampleBuffer &buffer);
    // Appends a picture through the video input (what a pixel-buffer adaptor does), shown from
    // time on.
    bool appendPixelBuffer(const PixelBuffer &picture, MediaTime time);
    void markAsFinished();
    void finishWriting(std::function<void()> completion);

    Status status() const { return status_; }
    std::string error() const;

private:
    void setReady(bool ready);
    void fail(const std::string &message);

    std::string path_;
    std::string fileType_;
    AudioSettings settings_;
    bool hasInput_ = false;
    std::unique_ptr<VideoStreamWriter> video_;
    std::unique_ptr<AudioFileWriter> file_;
    std::function<void(bool)> observer_;
    std::atomic<bool> ready_ = false;
    std::atomic<Status> status_ = Status::Unknown;
    mutable std::mutex errorMutex_;
    std::string error_;
};
