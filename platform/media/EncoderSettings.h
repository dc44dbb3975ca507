#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct AVCodecContext;
struct AVFrame;

// The FFmpeg encoder settings every recording of the app shares, for the writer of its file
// (AudioFileWriter) and for the repair that encodes the audio an encoder held at a pause
// (HeldAudio): one channel at the sample rate, 16-bit samples where the encoder takes them (else float), the bit rate for
// AAC, and the global header when the container keeps the configuration apart (M4A, MP4, CAF).
namespace EncoderSettings {

// The encoder named (FFmpeg's name: "aac", "alac", "pcm_s16le"...) opened with these settings;
// nullptr with *error set when it cannot be. avcodec_free_context releases it.
AVCodecContext *openEncoder(const char *name, int sampleRate, int bitRate, bool globalHeader, std::string *error);

// Puts count mono 16-bit samples into frame, allocated for the encoder, in its sample format.
void fillFrame(AVFrame *frame, const int16_t *samples, size_t count);

} // namespace EncoderSettings
