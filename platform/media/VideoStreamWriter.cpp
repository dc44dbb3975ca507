/*
 * Encodes pictures into an H.264 stream of a format context that the caller owns and never frees
 * here. addStream must come first: it creates the stream, opens the encoder and allocates the one
 * frame that every picture reuses. append converts each picture to 4:2:0 at the encoder's size and
 * sends it. drain then takes the ready packets and keeps the newest one back until the next
 * packet's pts gives its duration. finish flushes the encoder and writes the last held packet so
 * that it reaches the end of the audio.
 */
#include "platform/media/VideoStreamWriter.h"

#include "platform/media/MediaInput.h"
#include "platform/media/PixelBuffer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>

namespace {
constexpr const char *kEncoder = "libx264";
} // namespace

VideoStreamWriter::VideoStreamWriter(VideoSettings settings) : settings_(settings)
{
}

VideoStreamWriter::~VideoStreamWriter()
{
    // These FFmpeg free functions accept null pointers, so destruction works whether or not
    // addStream ran or got far.
    avcodec_free_context(&codec_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    av_packet_free(&held_);
    sws_freeContext(scaler_);
}

bool VideoStreamWriter::isAvailable()
{
    return avcodec_find_encoder_by_name(kEncoder) != nullptr;
}

// Always returns false, so callers can write "return fail(...)". error may be null. The FFmpeg
// message is appended only when averror is nonzero.
bool VideoStreamWriter::fail(const std::string &what, int averror, std::string *error) const
{
    if (error)
        *error = averror ? what + ": " + MediaInput::errorText(averror) : what;
    return false;
}

bool VideoStreamWriter::addStream(AVFormatContext *format, std::string *error)
{
    const AVCodec *encoder = avcodec_find_encoder_by_name(kEncoder);
    if (!encoder)
        return fail(std::string("No encoder ") + kEncoder, 0, error);
    // 4:2:0 chroma planes are half the width and height, so odd sizes such as 641x480 are refused
    // before anything is allocated.
    if (settings_.width <= 0 || settings_.height <= 0 || settings_.width % 2 || settings_.height % 2)
        return fail("The video size must be even and positive", 0, error);
    format_ = format;
    stream_ = avformat_new_stream(format, nullptr);
    codec_ = avcodec_alloc_context3(encoder);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    held_ = av_packet_alloc();
    if (!stream_ || !codec_ || !frame_ || !packet_ || !held_)
        return fail("Out of memory", AVERROR(ENOMEM), error);
    codec_->width = settings_.width;
    codec_->height = settings_.height;
    codec_->pix_fmt = AV_PIX_FMT_YUV420P;
    // With a 1/30 time base, a pts counts frames.
    codec_->time_base = AVRational{1, kFrameRate};
    codec_->framerate = AVRational{kFrameRate, 1};
    // Without B-frames, packets come out in presentation order, so drain can take each new
    // packet's pts as the end of the one it holds.
    codec_->max_b_frames = 0;
    // libswscale converts with the BT.601 matrix into the limited range; say so in the stream.
    codec_->colorspace = AVCOL_SPC_SMPTE170M;
    codec_->color_range = AVCOL_RANGE_MPEG;
    if (format->oformat->flags & AVFMT_GLOBALHEADER)
        codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Each picture comes out as soon as it goes in, tuned for pictures that do not move.
    av_opt_set(codec_->priv_data, "tune", "stillimage,zerolatency", 0);
    int status = avcodec_open2(codec_, encoder, nullptr);
    if (status < 0)
        return fail(std::string("Could not open the encoder ") + kEncoder, status, error);
    // Copied after avcodec_open2 so the stream gets the extradata the opened encoder produced.
    if ((status = avcodec_parameters_from_context(stream_->codecpar, codec_)) < 0)
        return fail("Could not configure the video stream", status, error);
    stream_->time_base = codec_->time_base;
    frame_->format = codec_->pix_fmt;
    frame_->width = codec_->width;
    frame_->height = codec_->height;
    frame_->colorspace = codec_->colorspace;
    frame_->color_range = codec_->color_range;
    // The buffer is allocated once here. append only refills it.
    if ((status = av_frame_get_buffer(frame_, 0)) < 0)
        return fail("Out of memory", status, error);
    return true;
}

bool VideoStreamWriter::append(const PixelBuffer &picture, MediaTime time, std::string *error)
{
    // Fails when addStream never ran or stopped before the codec context existed.
    if (!codec_)
        return fail("The video stream is not open", 0, error);
    if (picture.width() <= 0 || picture.height() <= 0)
        return fail("The picture is empty", 0, error);
    // The cached context is reused while the source size stays the same. Any picture size is
    // stretched to the codec size, for example 1280x720 into 640x480, with no letterboxing.
    scaler_ = sws_getCachedContext(scaler_, picture.width(), picture.height(), AV_PIX_FMT_0RGB, codec_->width,
                                   codec_->height, AV_PIX_FMT_YUV420P, SWS_BICUBIC | SWS_ACCURATE_RND, nullptr,
                                   nullptr, nullptr);
    // The encoder may still reference the frame's buffers. This gives the frame a buffer of its
    // own before sws_scale overwrites it.
    int status = av_frame_make_writable(frame_);
    if (!scaler_ || status < 0)
        return fail("Could not convert the picture", status, error);
    // 0RGB is packed into a single plane, so one pointer and one stride describe the whole
    // picture.
    const uint8_t *source[] = {picture.row(0)};
    const int stride[] = {picture.bytesPerRow()};
    sws_scale(scaler_, source, stride, 0, picture.height(), frame_->data, frame_->linesize);
    // The encoder reads this in its 1/30 s time base.
    frame_->pts = time.samples(kFrameRate);
    if ((status = avcodec_send_frame(codec_, frame_)) < 0)
        return fail("Could not encode the picture", status, error);
    return drain(error);
}

bool VideoStreamWriter::drain(std::string *error)
{
    int status;
    // Runs until the encoder needs more input (EAGAIN) or has been fully flushed (EOF).
    while ((status = avcodec_receive_packet(codec_, packet_)) >= 0) {
        av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
        packet_->stream_index = stream_->index;
        // Each new packet ends the held one, and its pts becomes the held packet's end.
        if (holding_ && !writeHeld(packet_->pts, error))
            return false;
        // Moving the reference leaves packet_ empty for the next receive.
        av_packet_move_ref(held_, packet_);
        holding_ = true;
    }
    // Any status other than EAGAIN or EOF is a real encoding error.
    if (status != AVERROR(EAGAIN) && status != AVERROR_EOF)
        return fail("Could not encode the picture", status, error);
    return true;
}

bool VideoStreamWriter::writeHeld(int64_t end, std::string *error)
{
    // Lasts at least one frame. With a stream base of 1/15360, one frame is av_rescale_q(1, 1/30,
    // 1/15360) = 512. This floor also applies when end is at or before the held pts.
    held_->duration = std::max<int64_t>(end - held_->pts, av_rescale_q(1, codec_->time_base, stream_->time_base));
    holding_ = false;
    const int status = av_write_frame(format_, held_);
    // held_ is emptied whether the write succeeded or not.
    av_packet_unref(held_);
    return status >= 0 || fail("Could not write the picture", status, error);
}

bool VideoStreamWriter::finish(MediaTime audioLength, std::string *error)
{
    // A stream that was never opened has nothing to flush, so it counts as success.
    if (!codec_)
        return true;
    // A null frame starts flushing. EOF means flushing already began, so calling finish again
    // still drains.
    int status = avcodec_send_frame(codec_, nullptr);
    if (status < 0 && status != AVERROR_EOF)
        return fail("Could not encode the picture", status, error);
    if (!drain(error))
        return false;
    const AVRational base = stream_->time_base;
    // audioLength counted in units of 1/den, then divided by num, gives the audio's end in the
    // stream's time base.
    const int64_t end = av_rescale(audioLength.samples(base.den), 1, base.num);
    // If no picture was ever encoded, nothing is held and nothing is written.
    return !holding_ || writeHeld(end, error);
}
