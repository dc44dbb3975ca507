/*
 * Implements AudioFileWriter on top of libavformat and libavcodec. open() builds the output
 * context, one stream, the encoder, and a single reusable frame and packet, then routes the
 * container's bytes through a custom AVIO context onto a descriptor the writer owns. write() sends
 * AIFF and WAV samples straight to the muxer as packets; for encoded formats it fills a staging
 * buffer one encoder frame long and encodes it each time the buffer fills. persist() then pushes
 * buffered bytes to the file, cutting M4A/MP4 fragments and syncing to disk when a journal is set.
 * close() finishes the companion, encodes the partial frame, drains the encoder, writes the
 * trailer, finishes a durable file and frees everything through release().
 */
#include "platform/media/AudioFileWriter.h"

#include "platform/core/Log.h"
#include "platform/media/EncoderSettings.h"
#include "platform/media/MediaInput.h"
#include "platform/media/RecordingRepair.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// PCM takes any frame length; this one keeps the calls few.
constexpr int pcmFrameSize = 4096;
// A recording's file buffer is handed on at every write; an edit's output (no journal) is
// written when its buffer is full, in pieces this large, so the writes to the file are few.
constexpr int recordingBufferSize = 32 * 1024;
constexpr int outputBufferSize = 256 * 1024;
} // namespace

// AVIO write callback. It loops until every byte reaches the descriptor and retries a call
// interrupted by EINTR. The first errno is kept in fileError_ and returned as a negative AVERROR.
int AudioFileWriter::writeToFile(void *opaque, uint8_t *data, int size)
{
    auto *writer = static_cast<AudioFileWriter *>(opaque);
    int left = size;
    while (left > 0) {
        const ssize_t n = ::write(writer->fd_, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        // A write that returns 0 bytes is taken as a full disk (ENOSPC).
        if (n <= 0) {
            if (!writer->fileError_)
                writer->fileError_ = n < 0 ? errno : ENOSPC;
            return AVERROR(writer->fileError_);
        }
        data += n;
        left -= int(n);
    }
    return size;
}

// AVIO seek callback. AVSEEK_SIZE asks for the file's size, which fstat answers. Other whence
// values go to lseek with AVSEEK_FORCE masked off, since SEEK_SET, SEEK_CUR and SEEK_END pass
// through unchanged.
int64_t AudioFileWriter::seekInFile(void *opaque, int64_t offset, int whence)
{
    auto *writer = static_cast<AudioFileWriter *>(opaque);
    if (whence & AVSEEK_SIZE) {
        struct stat info {};
        return ::fstat(writer->fd_, &info) == 0 ? int64_t(info.st_size) : AVERROR(errno);
    }
    const off_t position = ::lseek(writer->fd_, off_t(offset), whence & ~AVSEEK_FORCE);
    return position < 0 ? AVERROR(errno) : int64_t(position);
}

// Only a journaled M4A or MP4 is fragmented; an unjournaled one of the same type is written
// unfragmented.
bool AudioFileWriter::fragmented() const
{
    return journal_ && (type_ == Type::M4A || type_ == Type::MPEG4);
}

// The file is written through a descriptor of our own, so the writer can sync it and knows the
// error of a failed write (a full disk).
bool AudioFileWriter::openFile(const std::string &path)
{
    // O_TRUNC empties any existing file at the path.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0)
        return fail("Could not create " + path, AVERROR(errno));
    const int bufferSize = journal_ ? recordingBufferSize : outputBufferSize;
    auto *buffer = static_cast<unsigned char *>(av_malloc(size_t(bufferSize)));
    // The writer itself is the opaque pointer, so the callbacks reach fd_ and fileError_. Write
    // flag 1 and no read callback give a write-only context.
    format_->pb = buffer ? avio_alloc_context(buffer, bufferSize, 1, this, nullptr, writeToFile, seekInFile) : nullptr;
    if (!format_->pb) {
        av_free(buffer);
        return fail("Out of memory", AVERROR(ENOMEM));
    }
    // Marks pb as the caller's, so closeFile() frees it and avformat_free_context() does not.
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Without a journal the muxer does not flush after every packet, so bytes reach the file only
    // when the 256 KiB buffer fills.
    if (!journal_)
        format_->flush_packets = 0;
    return true;
}

void AudioFileWriter::closeFile()
{
    if (format_ && format_->pb) {
        // The buffer is freed through the context, whose pointer may differ from the one given to
        // avio_alloc_context. pb and fd_ are reset, so closeFile() can run twice.
        av_freep(&format_->pb->buffer);
        avio_context_free(&format_->pb);
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

AudioFileWriter::~AudioFileWriter()
{
    if (isOpen())
        close();
}

// Only the first failure is kept; averror 0 adds no library text. It returns false, so callers can
// write return fail(...).
bool AudioFileWriter::fail(const std::string &what, int averror)
{
    if (error_.empty())
        error_ = averror ? what + ": " + MediaInput::errorText(averror) : what;
    return false;
}

bool AudioFileWriter::open(const std::string &path, Type type, int sampleRate, std::string *error, int bitRate,
                           CompanionStream *companion)
{
    // Clears anything left by an earlier open before the fields are reset.
    release();
    companion_ = companion;
    sampleRate_ = sampleRate;
    type_ = type;
    path_ = path;
    error_.clear();
    fileError_ = 0;
    samplesWritten_ = samplesEncoded_ = 0;
    packetsWritten_ = 0;
    fragmentStart_ = lastSync_ = wholeFragmentsEnd_ = 0;
    stagedFrames_ = 0;
    // Each failing step returns fail(...), so the single cleanup after the lambda (copy the error,
    // release) covers all of them.
    const bool opened = [&] {
        const MediaFormats::ContainerFormat &container = MediaFormats::get(type);
        if (!container.writtenByFileWriter)
            return fail("The file writer does not write " + std::string(container.muxer) + " files", 0);
        int status = avformat_alloc_output_context2(&format_, nullptr, container.muxer, path.c_str());
        if (status < 0)
            return fail("Could not create the container", status);
        AVStream *stream = avformat_new_stream(format_, nullptr);
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        if (!stream || !frame_ || !packet_)
            return fail("Out of memory", AVERROR(ENOMEM));
        std::string reason;
        codec_ = EncoderSettings::openEncoder(MediaFormats::codecName(container.codec), sampleRate, bitRate,
                                              format_->oformat->flags & AVFMT_GLOBALHEADER, &reason);
        if (!codec_)
            return fail(reason, 0);
        // The encoder's extradata (the magic cookie) goes with the parameters into the header.
        if ((status = avcodec_parameters_from_context(stream->codecpar, codec_)) < 0)
            return fail("Could not configure the stream", status);
        stream->time_base = codec_->time_base;

        // An encoder with frame_size 0 (PCM) takes any length, so 4096 is used as the frame and
        // staging size.
        const int frameSize = codec_->frame_size > 0 ? codec_->frame_size : pcmFrameSize;
        frame_->format = codec_->sample_fmt;
        frame_->nb_samples = frameSize;
        frame_->sample_rate = sampleRate;
        if ((status = av_channel_layout_copy(&frame_->ch_layout, &codec_->ch_layout)) < 0 ||
            (status = av_frame_get_buffer(frame_, 0)) < 0)
            return fail("Out of memory", status);
        staged_.assign(size_t(frameSize), 0);
        // A companion must add its stream before avformat_write_header(), because the header
        // describes every stream.
        if (companion_ && !companion_->addStream(format_, &reason))
            return fail(reason, 0);

        if (!openFile(path))
            return false;
        AVDictionary *options = nullptr;
        // empty_moov writes an empty moov in the header; frag_custom cuts a fragment only when
        // persist() writes a null packet.
        if (fragmented())
            av_dict_set(&options, "movflags", "empty_moov+frag_custom", 0);
        status = avformat_write_header(format_, &options);
        av_dict_free(&options);
        if (status < 0)
            return fail("Could not write the header of " + path, status);
        if (journal_)
            journal_->open(path);
        startKeepingHeldAudio();
        // Pushes the header to the file (and commits the journal when one is set) before any audio
        // is written.
        return persist();
    }();
    if (opened)
        return true;
    // The error is copied before release(), which does not clear error_.
    if (error)
        *error = error_;
    release();
    return false;
}

bool AudioFileWriter::write(const int16_t *samples, size_t frames)
{
    // After a failure every write is refused until the next open().
    if (!isOpen() || !error_.empty())
        return false;
    if (type_ == Type::AIFF || type_ == Type::WAVE) {
        if (!writePcm(samples, frames))
            return false;
        return !journal_ || persist();
    }
    heldAudio_.given(samples, frames);
    while (frames > 0) {
        // Example: a frame size of 1024 with 1000 frames staged and a write of 100 frames: n=24
        // fills the frame and encodes it, then the loop stages the other 76.
        const size_t n = std::min(frames, staged_.size() - stagedFrames_);
        std::copy_n(samples, n, staged_.data() + stagedFrames_);
        stagedFrames_ += n;
        // samplesWritten_ counts frames accepted and samplesEncoded_ counts frames sent to the
        // encoder; the difference is what sits in staged_.
        samplesWritten_ += int64_t(n);
        samples += n;
        frames -= n;
        if (stagedFrames_ == staged_.size() && !encodeStaged())
            return false;
    }
    return !journal_ || persist();
}

// PCM needs no encoder: the samples in the file's byte order are the packets, written from the
// caller's memory (little-endian) or from the staging buffer (big-endian, swapped in pieces of
// its size), so nothing is allocated or copied on the way to the file's buffer.
bool AudioFileWriter::writePcm(const int16_t *samples, size_t frames)
{
    while (frames > 0) {
        const bool swapped = type_ == Type::AIFF;
        // AIFF is swapped in pieces of staged_'s size, e.g. 10000 frames with 4096 staged give
        // 4096, 4096 and 1808. WAV is written as one packet.
        const size_t n = swapped ? std::min(frames, staged_.size()) : frames;
        const int16_t *data = samples;
        if (swapped) {
            std::transform(samples, samples + n, staged_.begin(),
                           [](int16_t sample) { return int16_t(__builtin_bswap16(uint16_t(sample))); });
            data = staged_.data();
        }
        // The packet points at memory it does not own; av_packet_unref() then clears it for the
        // next use.
        packet_->data = reinterpret_cast<uint8_t *>(const_cast<int16_t *>(data));
        packet_->size = int(n * sizeof(int16_t));
        // pts counts samples in the codec's time base and is rescaled to the stream's.
        packet_->pts = packet_->dts = samplesEncoded_;
        packet_->duration = int64_t(n);
        packet_->stream_index = 0;
        av_packet_rescale_ts(packet_, codec_->time_base, format_->streams[0]->time_base);
        const int status = av_write_frame(format_, packet_);
        av_packet_unref(packet_);
        if (status < 0)
            return fail("Could not write", status);
        // PCM bypasses staging, so both counters move together.
        samplesWritten_ += int64_t(n);
        samplesEncoded_ += int64_t(n);
        samples += n;
        frames -= n;
    }
    return true;
}

bool AudioFileWriter::flush()
{
    // persist(true) closes any fragment with at least one new sample and syncs now.
    if (!isOpen() || !error_.empty() || !persist(true))
        return false;
    // Records the file offset and the number of packets written at the pause.
    heldAudio_.save({uint64_t(avio_tell(format_->pb)), packetsWritten_});
    return true;
}

// The encoders of AAC and Apple Lossless hold audio until the samples that follow it come
// (AAC's look-ahead, the frame being filled), which a durable recording keeps at a pause.
void AudioFileWriter::startKeepingHeldAudio()
{
    const bool lossless = type_ == Type::CAF;
    // Held audio is kept only for journaled CAF, ADTS or fragmented files; otherwise start() is
    // given no journal.
    const bool kept = journal_ && (lossless || type_ == Type::ADTS || fragmented());
    heldAudio_.start(kept ? journal_ : nullptr, path_, lossless ? HeldAudio::Codec::AppleLossless : HeldAudio::Codec::AAC,
                     sampleRate_, int(codec_->bit_rate), codec_->frame_size);
}

// Hands what has been written to the file (a whole fragment for M4A and MP4), then, about once
// a second or now, to the disk.
bool AudioFileWriter::persist(bool now)
{
    // At 44100 Hz a fragment closes after 11025 encoded samples. With now, one sample is enough.
    const int64_t fragmentSamples = now ? 1 : sampleRate_ / 4;
    if (fragmented() && samplesEncoded_ - fragmentStart_ >= fragmentSamples) {
        fragmentStart_ = samplesEncoded_;
        // A null packet makes the muxer write out the buffered fragment.
        const int status = av_write_frame(format_, nullptr);
        if (status < 0)
            return fail("Could not write", status);
    }
    // A failed write inside avio_flush() shows up in pb->error, not in a return value.
    avio_flush(format_->pb);
    if (format_->pb->error < 0)
        return fail("Could not write", format_->pb->error);
    if (fragmented())
        wholeFragmentsEnd_ = avio_tell(format_->pb);
    if (!journal_)
        return true;
    journal_->commit();
    // Syncs once at least one second of samples (sampleRate_) has been written since the last
    // sync.
    if (now || samplesWritten_ - lastSync_ >= sampleRate_) {
        lastSync_ = samplesWritten_;
        syncToDisk(fd_);
    }
    return true;
}

bool AudioFileWriter::encodeStaged()
{
    // The encoder may still reference the frame's buffers; this gives the frame its own buffers
    // before they are refilled.
    int status = av_frame_make_writable(frame_);
    if (status < 0)
        return fail("Out of memory", status);
    // stagedFrames_ can be shorter than the frame size at close().
    EncoderSettings::fillFrame(frame_, staged_.data(), stagedFrames_);
    // pts is the index of the frame's first sample, taken before the counter advances.
    frame_->pts = samplesEncoded_;
    samplesEncoded_ += int64_t(stagedFrames_);
    stagedFrames_ = 0;
    return send(frame_);
}

bool AudioFileWriter::send(const AVFrame *frame)
{
    // A null frame (from close) puts the encoder into drain mode; the loop then receives packets
    // until AVERROR_EOF.
    int status = avcodec_send_frame(codec_, frame);
    if (status < 0)
        return fail("Could not encode", status);
    AVStream *stream = format_->streams[0];
    while ((status = avcodec_receive_packet(codec_, packet_)) >= 0) {
        av_packet_rescale_ts(packet_, codec_->time_base, stream->time_base);
        packet_->stream_index = 0;
        const int size = packet_->size;
        status = av_write_frame(format_, packet_);
        av_packet_unref(packet_);
        if (status >= 0)
            ++packetsWritten_;
        // For CAF the size of each written packet goes to the journal.
        if (status >= 0 && journal_ && type_ == Type::CAF)
            journal_->addPacket(uint32_t(size));
        if (status < 0)
            return fail("Could not write", status);
    }
    // EAGAIN (more input needed) and EOF (drained) end the loop normally; any other code is a
    // failure.
    if (status != AVERROR(EAGAIN) && status != AVERROR_EOF)
        return fail("Could not encode", status);
    return true;
}

bool AudioFileWriter::close()
{
    return close(nullptr);
}

bool AudioFileWriter::close(std::string *error)
{
    if (!isOpen())
        return false;
    // After a failure the encoding steps are skipped, but the file is still flushed, finished and
    // closed.
    if (error_.empty()) {
        std::string reason;
        // The companion finishes first, with the audio length as samplesWritten_ over sampleRate_.
        if (companion_ && !companion_->finish(MediaTime::make(samplesWritten_, sampleRate_), &reason))
            fail(reason, 0);
        // The partial last frame is encoded short before the encoder is drained.
        if (error_.empty() && stagedFrames_ > 0)
            encodeStaged();
        if (error_.empty())
            send(nullptr);
        if (error_.empty()) {
            const int status = av_write_trailer(format_);
            if (status < 0)
                fail("Could not finish the file", status);
        }
    }
    if (format_->pb) {
        avio_flush(format_->pb);
        if (format_->pb->error < 0)
            fail("Could not write", format_->pb->error);
    }
    // Runs even after a failure, so finishDurable() can repair the file.
    if (journal_ && !finishDurable())
        fail("Could not finish " + path_, 0);
    closeFile();
    release();
    if (error && !error_.empty())
        *error = error_;
    return error_.empty();
}

RecordingJournal::Entry AudioFileWriter::journalEntry() const
{
    RecordingJournal::Entry entry;
    // Commits before reading, so the entry read from disk reflects the latest state.
    if (journal_->isOpen()) {
        journal_->commit();
        entry = RecordingJournal::read(journal_->path());
    }
    entry.path = path_;
    return entry;
}

// A durable file is synced and its fragments joined into a standard file; after a failure it is
// made playable as it stands. The journal goes once the file is whole.
bool AudioFileWriter::finishDurable()
{
    // After a failed file write, a fragmented file is cut back to its last whole fragment.
    if (fileError_ && fragmented() && ::ftruncate(fd_, off_t(wholeFragmentsEnd_)) != 0)
        Log::write("Could not cut %@ to its last whole fragment", {path_});
    ::fdatasync(fd_);
    std::string reason;
    // On success only a fragmented file needs rewriting, to its exact length of samplesWritten_.
    // After a failure the file is repaired from the journal entry.
    const bool whole = error_.empty()
        ? (!fragmented() || RecordingRepair::defragment(path_, type_, samplesWritten_, &reason))
        : RecordingRepair::repair(journalEntry(), &reason);
    if (!reason.empty())
        Log::write("%@", {reason});
    // The journal is finished only when the file is whole; either way the writer drops its
    // pointer.
    if (whole)
        journal_->finish();
    journal_ = nullptr;
    return whole;
}

std::vector<uint8_t> AudioFileWriter::magicCookie() const
{
    // PCM encoders have no extradata, so the cookie is empty.
    if (!codec_ || !codec_->extradata)
        return {};
    return {codec_->extradata, codec_->extradata + codec_->extradata_size};
}

void AudioFileWriter::release()
{
    // The file goes first because pb belongs to the writer and not to the format context. The
    // av_*_free calls reset their pointers, so release() can repeat.
    closeFile();
    if (format_) {
        avformat_free_context(format_);
        format_ = nullptr;
    }
    avcodec_free_context(&codec_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
}
