/*
 * Checks an audio input's settings against the container's muxer entry, opens an AudioFileWriter
 * at startWriting (handing it the video writer when there is one), passes appended buffers on
 * while ready, and closes the file on a worker thread in finishWriting. Inputs can be added only
 * while the status is still Unknown, before writing starts. ready_ and status_ are atomics read
 * from other threads, and the observer hears only real changes of readiness. error_, guarded by
 * its mutex, keeps the first failure.
 */
#include "platform/media/AssetWriter.h"

#include "platform/core/WorkerThreads.h"
#include "platform/media/AudioFileWriter.h"
#include "platform/media/VideoStreamWriter.h"

#include <optional>

namespace {

// The codec an input of these settings is written with.
MediaFormats::Codec codecOf(const AudioSettings &settings)
{
    using Format = AudioSettings::Format;
    using Codec = MediaFormats::Codec;
    switch (settings.format) {
    case Format::AAC: return Codec::AAC;
    case Format::AppleLossless: return Codec::AppleLossless;
    case Format::LinearPCM: return settings.bigEndian ? Codec::PCMBigEndian : Codec::PCMLittleEndian;
    }
    // Reached only for a format value outside the switch's cases.
    return Codec::PCMLittleEndian;
}

// The file type for a container name and an input format; none when they do not go together.
std::optional<AudioFileWriter::Type> typeOf(const std::string &fileType, const AudioSettings &settings)
{
    const MediaFormats::ContainerFormat *container = MediaFormats::writtenWithMuxer(fileType);
    // For example, "caf" with AAC settings gives none, because its muxer entry's codec is Apple
    // Lossless.
    if (!container || container->codec != codecOf(settings))
        return std::nullopt;
    return container->container;
}

} // namespace

AssetWriter::AssetWriter(std::string path, std::string fileType)
    : path_(std::move(path)), fileType_(std::move(fileType))
{
}

AssetWriter::~AssetWriter() = default;

bool AssetWriter::addAudioInput(const AudioSettings &settings)
{
    if (hasInput_ || status_ != Status::Unknown || !typeOf(fileType_, settings) || settings.sampleRate <= 0)
        return false;
    settings_ = settings;
    // The assignment yields true, which is the answer.
    return hasInput_ = true;
}

bool AssetWriter::addVideoInput(const VideoSettings &settings)
{
    if (video_ || status_ != Status::Unknown || (fileType_ != "mp4" && fileType_ != "mov") ||
        !VideoStreamWriter::isAvailable())
        return false;
    video_ = std::make_unique<VideoStreamWriter>(settings);
    return true;
}

void AssetWriter::setReadinessObserver(std::function<void(bool)> observer)
{
    observer_ = std::move(observer);
}

bool AssetWriter::startWriting()
{
    if (status_ != Status::Unknown)
        return false;
    if (!hasInput_) {
        fail("the writer has no audio input");
        return false;
    }
    file_ = std::make_unique<AudioFileWriter>();
    std::string reason;
    // The dereference holds because addAudioInput only set hasInput_ after typeOf gave a type for
    // these same settings and file type.
    if (!file_->open(path_, *typeOf(fileType_, settings_), settings_.sampleRate, &reason, settings_.bitRate,
                     video_.get())) {
        file_.reset();
        fail(reason);
        return false;
    }
    status_ = Status::Writing;
    setReady(true);
    return true;
}

bool AssetWriter::appendSampleBuffer(const SampleBuffer &buffer)
{
    if (status_ != Status::Writing || !ready_)
        return false;
    // After a failed write, the status is Failed and readiness is false, so every later append
    // returns false.
    if (!file_->write(buffer.samples.data(), buffer.samples.size())) {
        fail(file_->error());
        return false;
    }
    return true;
}

bool AssetWriter::appendPixelBuffer(const PixelBuffer &picture, MediaTime time)
{
    if (status_ != Status::Writing || !ready_ || !video_)
        return false;
    std::string reason;
    if (!video_->append(picture, time, &reason)) {
        fail(reason);
        return false;
    }
    return true;
}

void AssetWriter::markAsFinished()
{
    // Only readiness drops; the status stays Writing, so finishWriting still closes the file.
    setReady(false);
}

void AssetWriter::finishWriting(std::function<void()> completion)
{
    setReady(false);
    // The task captures this, so the writer must outlive it until the completion has run.
    WorkerThreads::shared().start([this, completion = std::move(completion)] {
        // After an earlier failure, or when writing never started, only the completion runs.
        if (status_ == Status::Writing) {
            std::string reason;
            if (file_->close(&reason))
                status_ = Status::Completed;
            else
                fail(reason);
        }
        if (completion)
            completion();
    });
}

std::string AssetWriter::error() const
{
    std::lock_guard lock(errorMutex_);
    return error_;
}

void AssetWriter::setReady(bool ready)
{
    // exchange notifies only on a real change, so a failure after markAsFinished does not call the
    // observer again.
    if (ready_.exchange(ready) != ready && observer_)
        observer_(ready);
}

void AssetWriter::fail(const std::string &message)
{
    {
        std::lock_guard lock(errorMutex_);
        // Later messages, such as a close failing after a failed write, never replace the first.
        if (error_.empty())
            error_ = message;
    }
    status_ = Status::Failed;
    setReady(false);
}
