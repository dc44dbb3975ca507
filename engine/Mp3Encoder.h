#pragma once

#include "platform/media/AudioEncoder.h"
#include "platform/media/HeldAudioKeeper.h"
#include "platform/media/Mp3FrameCount.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct lame_global_struct;

// Writes one MP3 file from 16-bit mono samples, with the encoder settings every MP3 writer of
// the app shares: variable bit rate (LAME's default VBR mode, quality 4, 16 to 320 kbit/s), mono
// output, both filter widths set to the sample rate (Mp3Settings), and a Xing tag rewritten into
// the first frame once all audio is written. A durable encoder (setJournal) keeps that tag current
// in the file as it writes, so a recording cut short carries the encoder's settings for its
// repair, and at a pause keeps the audio LAME still holds beside the journal (HeldAudio), so
// a crash while paused loses nothing recorded.
//
//   Mp3Encoder mp3(88200);
//   if (!mp3.open(path, 44100)) ... mp3.error()
//   mp3.write(samples, count) for every block;  mp3.close();
//
// The output area is allocated once, with the object; blocks larger than it can take are encoded
// in parts, so no call ever needs more. Any failure (file not opened, encoder error, short write)
// makes the call return false with error() set, and nothing more is written. An encoder dropped
// without close() closes its file, untagged, and releases LAME. One thread at a time.
class Mp3Encoder final : public AudioEncoder {
public:
    explicit Mp3Encoder(size_t outputBytes);
    ~Mp3Encoder() override;
    Mp3Encoder(const Mp3Encoder &) = delete;
    Mp3Encoder &operator=(const Mp3Encoder &) = delete;

    // Creates (truncates) the file at path and the encoder for the given rate in hertz.
    bool open(const std::string &path, int sampleRate);
    // Encodes count samples; the mono block is handed to LAME as both channels.
    bool write(const int16_t *samples, size_t count) override;
    // At a pause of a durable encoder: syncs the file and keeps the audio LAME holds beside it.
    bool flush() override;
    // Flushes the encoder, closes the file, writes the VBR tag into it and releases the encoder.
    bool close() override;

    bool isOpen() const override { return file_ != nullptr; }

private:
    bool fail(const std::string &message);
    bool append(int bytes);
    bool persist(size_t samples);
    void saveHeldAudio();
    void release();

    std::vector<unsigned char> output_;
    std::vector<unsigned char> tag_; // the tag frame of the frames written so far
    size_t maxSamplesPerCall_;
    std::string path_;
    FILE *file_ = nullptr;
    lame_global_struct *lame_ = nullptr;
    int sampleRate_ = 0;
    size_t samplesSinceSync_ = 0;
    Mp3FrameCount frameCount_; // of the bytes written to the file
    HeldAudioKeeper heldAudio_;
};
