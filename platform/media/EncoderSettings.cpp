/*
 * Opens an FFmpeg encoder for mono input at a given rate, and copies 16-bit samples into its
 * frames. fillFrame converts only for planar float and copies raw bytes for every other format, so
 * it relies on the encoder having been given sampleFormatOf's choice.
 */
#include "platform/media/EncoderSettings.h"

#include "platform/media/MediaInput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <cstring>

namespace {

// The encoder's 16-bit sample format, when it takes one (PCM, Apple Lossless), else its first
// (AAC's float).
AVSampleFormat sampleFormatOf(const AVCodec *encoder)
{
    // Walks the list up to its AV_SAMPLE_FMT_NONE terminator; openEncoder has already turned away
    // encoders without a list.
    for (const AVSampleFormat *format = encoder->sample_fmts; *format != AV_SAMPLE_FMT_NONE; ++format)
        if (*format == AV_SAMPLE_FMT_S16 || *format == AV_SAMPLE_FMT_S16P)
            return *format;
    return encoder->sample_fmts[0];
}

} // namespace

AVCodecContext *EncoderSettings::openEncoder(const char *name, int sampleRate, int bitRate, bool globalHeader,
                                             std::string *error)
{
    const AVCodec *encoder = avcodec_find_encoder_by_name(name);
    if (!encoder || !encoder->sample_fmts) {
        *error = std::string("No encoder ") + name;
        return nullptr;
    }
    AVCodecContext *codec = avcodec_alloc_context3(encoder);
    if (!codec) {
        *error = "Out of memory";
        return nullptr;
    }
    codec->sample_rate = sampleRate;
    codec->sample_fmt = sampleFormatOf(encoder);
    av_channel_layout_default(&codec->ch_layout, 1);
    codec->time_base = AVRational{1, sampleRate};
    if (encoder->id == AV_CODEC_ID_AAC)
        codec->bit_rate = bitRate;
    if (globalHeader)
        codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // On failure the context is freed, which sets codec to null, so the caller gets null along
    // with the message.
    if (const int status = avcodec_open2(codec, encoder, nullptr); status < 0) {
        *error = std::string("Could not open the encoder ") + name + ": " + MediaInput::errorText(status);
        avcodec_free_context(&codec);
    }
    return codec;
}

void EncoderSettings::fillFrame(AVFrame *frame, const int16_t *samples, size_t count)
{
    frame->nb_samples = int(count);
    if (frame->format == AV_SAMPLE_FMT_FLTP) {
        auto *out = reinterpret_cast<float *>(frame->data[0]);
        for (size_t i = 0; i < count; ++i)
            out[i] = float(samples[i]) / 32768.0f;
    } else {
        // With one channel, packed and planar 16-bit layouts are the same single plane.
        std::memcpy(frame->data[0], samples, count * sizeof(int16_t));
    }
}
