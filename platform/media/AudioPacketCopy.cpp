/*
 * Copies one audio stream's packets into a new container without decoding. open() reads the input
 * through MediaInput, picks its best audio stream, creates a one-stream output with the copied
 * codec parameters, opens the file and writes the header. copyNext() copies one packet per call,
 * and finish() writes the trailer. All failures keep only the first error.
 */
#include "platform/media/AudioPacketCopy.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

// Without finish(), the output is closed without a trailer.
AudioPacketCopy::~AudioPacketCopy()
{
    closeOutput();
    av_packet_free(&packet_);
}

bool AudioPacketCopy::fail(const std::string &what, int averror)
{
    if (error_.empty())
        error_ = averror ? what + ": " + MediaInput::errorText(averror) : what;
    return false;
}

bool AudioPacketCopy::open(const std::string &from, const std::string &to, const char *muxer)
{
    std::string reason;
    input_ = MediaInput::open(from, &reason);
    if (!input_)
        return fail(from + ": " + reason);
    stream_ = MediaInput::bestAudioStream(input_.get());
    if (stream_ < 0)
        return fail(from + ": no audio track");
    const AVStream *source = input_->streams[stream_];
    // nb_frames is 0 when the input does not state a count.
    packetCount_ = source->nb_frames;
    packet_ = av_packet_alloc();
    // The muxer is chosen by name alone; the file is opened separately below.
    int status = avformat_alloc_output_context2(&output_, nullptr, muxer, nullptr);
    if (status < 0 || !packet_)
        return fail("Could not create the container", status);
    AVStream *target = avformat_new_stream(output_, nullptr);
    if (!target)
        return fail("Out of memory");
    if ((status = avcodec_parameters_copy(target->codecpar, source->codecpar)) < 0)
        return fail("Could not configure the stream", status);
    // Clearing codec_tag lets the muxer choose its own tag, since the input container's tag need
    // not be valid in the new one.
    target->codecpar->codec_tag = 0;
    target->time_base = source->time_base;
    // The file: prefix keeps a path with a colon from being taken as another protocol.
    if ((status = avio_open(&output_->pb, ("file:" + to).c_str(), AVIO_FLAG_WRITE)) < 0)
        return fail("Could not create " + to, status);
    if ((status = avformat_write_header(output_, nullptr)) < 0)
        return fail("Could not write the header of " + to, status);
    return true;
}

bool AudioPacketCopy::copyNext()
{
    if (!output_ || !error_.empty())
        return false;
    for (;;) {
        int status = MediaInput::readPacket(input_.get(), packet_);
        // The end of the input returns false with error() empty, which is how callers tell
        // completion from a failure.
        if (status == AVERROR_EOF)
            return false;
        if (status < 0)
            return fail("Could not read", status);
        // Packets of other streams are dropped and reading goes on.
        if (packet_->stream_index != stream_) {
            av_packet_unref(packet_);
            continue;
        }
        packet_->stream_index = 0;
        av_packet_rescale_ts(packet_, input_->streams[stream_]->time_base, output_->streams[0]->time_base);
        // The input's byte position means nothing in the output.
        packet_->pos = -1;
        status = av_write_frame(output_, packet_);
        av_packet_unref(packet_);
        if (status < 0)
            return fail("Could not write", status);
        ++copied_;
        return true;
    }
}

bool AudioPacketCopy::finish()
{
    if (!output_)
        return false;
    // After a failure no trailer is written, but the output is still flushed and closed.
    if (error_.empty()) {
        const int status = av_write_trailer(output_);
        if (status < 0)
            fail("Could not finish the file", status);
    }
    if (output_->pb) {
        avio_flush(output_->pb);
        if (output_->pb->error < 0)
            fail("Could not write", output_->pb->error);
    }
    closeOutput();
    return error_.empty();
}

void AudioPacketCopy::closeOutput()
{
    if (!output_)
        return;
    // avio_closep() closes the file and clears pb before the context is freed.
    if (output_->pb)
        avio_closep(&output_->pb);
    avformat_free_context(output_);
    output_ = nullptr;
}
