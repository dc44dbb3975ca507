/*
 * Encodes 16-bit mono samples at 8000 Hz into an AMR-NB storage file. open writes the header, and
 * write passes samples to encode, which gathers them into 160-sample frames in pending_.
 * encodeFrame then amplifies each frame, encodes it at 4.75 kbit/s and appends it. With a journal,
 * each write flushes the file and about every 8000 samples syncs it to disk. Any failure goes
 * through fail, which records the message and releases the file and encoder, so later writes
 * return false.
 */
#include "engine/AmrWriter.h"

#include "engine/AmrStorage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <opencore-amrnb/interf_enc.h>
#include <unistd.h>

namespace {

constexpr size_t kSampleRate = 8000;

} // namespace

AmrWriter::~AmrWriter()
{
    release();
}

int16_t AmrWriter::amplify(int16_t sample)
{
    // The sample is widened to int before doubling so the product cannot wrap: 20000 becomes
    // 40000, clamped to 32767.
    return static_cast<int16_t>(std::clamp(2 * static_cast<int>(sample), -32768, 32767));
}

bool AmrWriter::open(const std::string &path)
{
    // Releasing first lets open be called on an open writer: the previous file is closed and its
    // remainder dropped.
    release();
    error_.clear();
    pendingCount_ = 0;
    path_ = path;
    encoder_ = Encoder_Interface_init(0);
    if (!encoder_)
        return fail("Could not create the AMR encoder");
    file_ = std::fopen(path.c_str(), "wb+");
    if (!file_)
        return fail("Could not create " + path + ": " + std::strerror(errno));
    if (std::fwrite(AmrStorage::header.data(), 1, AmrStorage::header.size(), file_) != AmrStorage::header.size())
        return fail("Could not write " + path + ": " + std::strerror(errno));
    samplesSinceSync_ = 0;
    if (journal_)
        journal_->open(path);
    return true;
}

bool AmrWriter::write(const int16_t *samples, size_t count)
{
    if (!file_)
        return false;
    if (!encode(samples, count))
        return false;
    return !journal_ || persist(count);
}

// Hands the frames encoded so far to the file, and about once a second to the disk.
bool AmrWriter::persist(size_t samples)
{
    if (std::fflush(file_) != 0)
        return fail("Could not write " + path_ + ": " + std::strerror(errno));
    samplesSinceSync_ += samples;
    // 8000 samples is one second at 8000 Hz; the counter restarts at 0 rather than carrying the
    // excess.
    if (samplesSinceSync_ >= kSampleRate) {
        samplesSinceSync_ = 0;
        syncToDisk(fileno(file_));
    }
    return true;
}

bool AmrWriter::encode(const int16_t *samples, size_t count)
{
    // Complete a frame begun by the previous call.
    if (pendingCount_ > 0) {
        // Example: with 100 samples pending and 200 given, 60 finish the frame and 140 remain for
        // the loop below.
        const size_t taken = std::min(count, pending_.size() - pendingCount_);
        std::copy_n(samples, taken, pending_.begin() + pendingCount_);
        pendingCount_ += taken;
        samples += taken;
        count -= taken;
        if (pendingCount_ < pending_.size())
            return true;
        pendingCount_ = 0;
        if (!encodeFrame(pending_.data()))
            return false;
    }
    for (; count >= pending_.size(); samples += pending_.size(), count -= pending_.size()) {
        std::copy_n(samples, pending_.size(), pending_.begin());
        if (!encodeFrame(pending_.data()))
            return false;
    }
    std::copy_n(samples, count, pending_.begin());
    pendingCount_ = count;
    return true;
}

bool AmrWriter::encodeFrame(int16_t *frame)
{
    std::transform(frame, frame + kFrameSamples, frame, amplify);
    const int bytes = Encoder_Interface_Encode(encoder_, MR475, frame, frame_.data(), 0);
    if (bytes <= 0)
        return fail("The AMR encoder failed on " + path_);
    if (std::fwrite(frame_.data(), 1, static_cast<size_t>(bytes), file_) != static_cast<size_t>(bytes))
        return fail("Could not write " + path_ + ": " + std::strerror(errno));
    return true;
}

bool AmrWriter::close()
{
    if (!file_) {
        release();
        return false;
    }
    FILE *file = file_;
    file_ = nullptr;
    const bool closed = std::fclose(file) == 0;
    // errno is saved at once because release may change it before the message is built.
    const int closeError = errno;
    release();
    if (!closed)
        return fail("Could not write " + path_ + ": " + std::strerror(closeError));
    if (journal_)
        journal_->finish();
    return true;
}

bool AmrWriter::fail(const std::string &message)
{
    error_ = message;
    release();
    return false;
}

void AmrWriter::release()
{
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (encoder_) {
        Encoder_Interface_exit(encoder_);
        encoder_ = nullptr;
    }
    pendingCount_ = 0;
}
