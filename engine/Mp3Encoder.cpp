#include "engine/Mp3Encoder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <lame/lame.h>
#include <unistd.h>

#include "platform/core/Log.h"
#include "platform/media/Mp3Settings.h"

namespace {

// LAME's own bound for the output of one call: 1.25 bytes a sample plus 7200.
constexpr size_t kOutputSlack = 7200;
// The largest MP3 frame, which bounds the tag frame.
constexpr size_t kMaxFrameBytes = 2880;

std::string systemError(const std::string &what, const std::string &path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

} // namespace

Mp3Encoder::Mp3Encoder(size_t outputBytes)
    : output_(std::max(outputBytes, kOutputSlack + 1600))
    , tag_(kMaxFrameBytes)
    , maxSamplesPerCall_((output_.size() - kOutputSlack) * 4 / 5)
{
}

Mp3Encoder::~Mp3Encoder()
{
    release();
}

bool Mp3Encoder::open(const std::string &path, int sampleRate)
{
    release();
    error_.clear();
    path_ = path;
    file_ = std::fopen(path.c_str(), "wb+");
    if (!file_)
        return fail(systemError("Could not create", path));
    // One call's frames fit the buffer, so each flush hands them over in one write.
    std::setvbuf(file_, nullptr, _IOFBF, output_.size());

    lame_ = Mp3Settings::newEncoder(sampleRate, Mp3Settings::Stream::whole);
    if (!lame_)
        return fail("The MP3 encoder does not take a sample rate of " + std::to_string(sampleRate));
    sampleRate_ = sampleRate;
    samplesSinceSync_ = 0;
    frameCount_ = {};
    heldAudio_.start(journal_, path, HeldAudio::Codec::MP3, sampleRate, 0, lame_get_framesize(lame_));
    if (journal_)
        journal_->open(path);
    return true;
}

bool Mp3Encoder::write(const int16_t *samples, size_t count)
{
    if (!lame_)
        return false;
    heldAudio_.given(samples, count);
    const size_t total = count;
    while (count > 0) {
        const size_t part = std::min(count, maxSamplesPerCall_);
        const int bytes = lame_encode_buffer(lame_, samples, samples, static_cast<int>(part),
                                             output_.data(), static_cast<int>(output_.size()));
        if (!append(bytes))
            return false;
        samples += part;
        count -= part;
    }
    return !journal_ || persist(total);
}

// Hands the frames encoded so far to the file with the tag that describes them, and about once
// a second to the disk.
bool Mp3Encoder::persist(size_t samples)
{
    if (std::fflush(file_) != 0)
        return fail(systemError("Could not write", path_));
    const size_t tagBytes = lame_get_lametag_frame(lame_, tag_.data(), tag_.size());
    if (tagBytes > 0 && tagBytes <= tag_.size() &&
        ::pwrite(fileno(file_), tag_.data(), tagBytes, 0) != static_cast<ssize_t>(tagBytes))
        return fail(systemError("Could not write", path_));
    samplesSinceSync_ += samples;
    if (samplesSinceSync_ >= size_t(sampleRate_)) {
        samplesSinceSync_ = 0;
        syncToDisk(fileno(file_));
    }
    return true;
}

bool Mp3Encoder::flush()
{
    if (!lame_ || !error_.empty())
        return false;
    if (!journal_)
        return true;
    syncToDisk(fileno(file_));
    saveHeldAudio();
    return true;
}

// LAME holds the samples of the frames it has not finished, which only its flush at the end
// would write: they are kept beside the journal for the repair after a crash while paused, with
// the file's whole frames (none, and not even the tag's frame, in its first few tenths of a second).
void Mp3Encoder::saveHeldAudio()
{
    if (!journal_->isOpen())
        return;
    if (const auto frames = frameCount_.wholeFrames())
        heldAudio_.save(*frames);
}

bool Mp3Encoder::close()
{
    if (!lame_)
        return false;
    if (!append(lame_encode_flush(lame_, output_.data(), static_cast<int>(output_.size()))))
        return false;
    FILE *file = file_;
    file_ = nullptr;
    if (std::fclose(file) != 0)
        return fail(systemError("Could not write", path_));

    // The tag goes into the first frame, which LAME left empty for it; it needs the whole file.
    if (FILE *tagged = std::fopen(path_.c_str(), "rb+")) {
        lame_mp3_tags_fid(lame_, tagged);
        if (std::fclose(tagged) != 0)
            return fail(systemError("Could not write", path_));
    } else {
        Log::write("%@", {systemError("Could not reopen for the VBR tag", path_)});
    }
    release();
    if (journal_)
        journal_->finish();
    return true;
}

bool Mp3Encoder::append(int bytes)
{
    if (bytes < 0)
        return fail("The MP3 encoder failed (" + std::to_string(bytes) + ") on " + path_);
    if (bytes > 0 && std::fwrite(output_.data(), 1, static_cast<size_t>(bytes), file_) != static_cast<size_t>(bytes))
        return fail(systemError("Could not write", path_));
    frameCount_.add(output_.data(), size_t(std::max(bytes, 0)));
    return true;
}

bool Mp3Encoder::fail(const std::string &message)
{
    error_ = message;
    release();
    return false;
}

void Mp3Encoder::release()
{
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (lame_) {
        lame_close(lame_);
        lame_ = nullptr;
    }
}
