/*
 * Converts one recording into a movie on the job's thread: the subclass opens the source and calls
 * convertWithAsset, which picks the container, makes the writer, lets writeAudio start it and
 * append the audio, adds the still picture and leaves the end to the writer's worker thread, whose
 * callback ends the job. The readiness flag is atomic and the movie path sits behind a mutex,
 * since other threads read them.
 */
#include "engine/ToMp4.h"

#include "platform/core/FileOps.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/media/AssetWriter.h"
#include "platform/media/ExportSession.h"

#include <QImage>

#include <algorithm>

ToMp4::~ToMp4() = default;

void ToMp4::convertWithUrl(const std::string &path)
{
    start([this, path] { run(path); });
}

void ToMp4::run(const std::string &path)
{
    if (!convertWithUrlThread(path))
        endJob();
}

bool ToMp4::convertWithAsset(const Asset &asset, double allTime)
{
    ready_ = false;
    allTime_ = allTime;
    const auto types = ExportSession::supportedFileTypes(asset, ExportSession::kPreset640x480);
    const bool mpeg4 = std::find(types.begin(), types.end(), "mp4") != types.end();
    const std::string fileType = mpeg4 ? "mp4" : "mov";
    {
        std::lock_guard lock(urlMutex_);
        videoURL_ = videoURLWithExt(fileType);
    }
    clearFiles();

    auto writer = std::make_shared<AssetWriter>(videoURL(), fileType);
    if (!writer->addVideoInput({kWidth, kHeight}) || !writer->addAudioInput(audioSettings())) {
        fail("A movie cannot be written here: no H.264 or AAC encoder");
        return false;
    }
    // The observer only stores the flag; the writer calls it from the job's own calls.
    writer->setReadinessObserver([this](bool ready) { ready_ = ready; });
    writer_ = writer;
    // On false the observer, which holds a raw this, is detached.
    if (!writeAudio(*writer)) {
        writer->setReadinessObserver(nullptr);
        return false;
    }
    appendStillPicture(*writer);
    writer->markAsFinished();
    // The shared job pointer keeps the job alive until the worker's callback has run, even if the
    // caller dropped it.
    writer->finishWriting([job = sharedAs<ToMp4>()] { job->writerFinished(); });
    return true;
}

bool ToMp4::startWriting(AssetWriter &writer)
{
    if (!writer.startWriting()) {
        fail(writer.error());
        return false;
    }
    writer.startSessionAtSourceTime(MediaTime());
    setStarted(true);
    // Read at once so takesMoreAudio lets the first block through without waiting for the
    // observer.
    ready_ = writer.isReadyForMoreMediaData();
    return true;
}

void ToMp4::appendStillPicture(AssetWriter &writer)
{
    const std::string path = Paths::resource("Empty.png");
    const QImage image(QString::fromStdString(path));
    // A null image still yields a black picture: the copy loops run zero times.
    if (image.isNull())
        Log::write("Could not load the picture %@; the movie shows black", {path});
    writer.appendPixelBuffer(pixelBufferFromCGImage(image, kWidth, kHeight), MediaTime::make(0, 30));
}

PixelBuffer ToMp4::pixelBufferFromCGImage(const QImage &image, int width, int height)
{
    PixelBuffer buffer(width, height);
    // Premultiplied pixels are the image drawn over the buffer's black.
    const QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Only the overlap is copied: an 800 × 600 image fills all 640 × 480, a 320 × 240 one only the
    // top-left quarter.
    const int columns = std::min(width, source.width());
    for (int y = 0; y < std::min(height, source.height()); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        uint8_t *out = buffer.row(y);
        for (int x = 0; x < columns; ++x) {
            // Byte 0 of each four-byte pixel keeps the buffer's value; red, green and blue fill
            // bytes 1 to 3.
            out[4 * x + 1] = uint8_t(qRed(in[x]));
            out[4 * x + 2] = uint8_t(qGreen(in[x]));
            out[4 * x + 3] = uint8_t(qBlue(in[x]));
        }
    }
    return buffer;
}

void ToMp4::writerFinished()
{
    // Runs on the writer's worker thread; detaching the observer first keeps it from setting
    // ready_ after the job ends.
    writer_->setReadinessObserver(nullptr);
    ready_ = false;
    if (writer_->status() == AssetWriter::Status::Failed)
        fail(writer_->error());
    endJob();
}

void ToMp4::endJob()
{
    finish([job = sharedAs<ToMp4>()] { job->clearFiles(); });
}

void ToMp4::clearFiles() const
{
    const std::string movie = videoURL();
    if (movie.empty() || !FileOps::exists(movie))
        return;
    if (const int failure = FileOps::removeRecursive(movie))
        Log::write("%@", {FileOps::errorText(failure)});
}

std::string ToMp4::videoURL() const
{
    std::lock_guard lock(urlMutex_);
    return videoURL_;
}

std::string ToMp4::videoURLWithExt(const std::string &extension)
{
    return Paths::join(Paths::temporary(), "temp." + extension);
}

void ToMp4::setProgress(double seconds)
{
    // An unknown length leaves the progress alone; 30 s of a 120 s source stores 0.25.
    if (allTime_ > 0)
        storeProgress(seconds / allTime_);
}
