#pragma once

#include "platform/media/AudioEncoder.h"
#include "platform/media/HeldAudioKeeper.h"
#include "platform/media/MediaFormats.h"
#include "platform/media/MediaTime.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;

// Writes mono signed 16-bit samples into an audio file through FFmpeg: AAC in ADTS, in M4A
// ("ipod" muxer), in MP4 or in a QuickTime movie; Apple Lossless in CAF with its magic cookie; big-endian PCM in AIFF;
// little-endian PCM in WAV. The encoder's configuration (the magic cookie) is stored in the file
// before its header. Packets are timed by the count of samples written, so however the writes
// are spread in time (pauses, gated silence) the file is one continuous stream. close() encodes
// what is left, flushes the encoder and writes the trailer.
//
// A recording's writer is made durable with setJournal() before open(): every write() call then
// hands its data to the file, the data is synced to the disk about once a second, M4A and MP4 are
// written as fragments of about a quarter of a second (so the file on disk is always readable, and memory
// stays flat however long the recording), and close() rewrites them into a standard file with the
// exact length. At a pause (flush) AAC and Apple Lossless keep the audio their encoder still holds
// beside the journal (HeldAudio), so a crash while paused loses nothing recorded. A failure closes the file in a playable state (RecordingRepair); the journal
// stays when even that is not possible, for the next start.
//
// Everything is allocated by open(); write() only converts, encodes and writes. One thread at a
// time (the recorder opens and closes on the main thread and writes on the capture thread, never
// at the same time).
class AudioFileWriter final : public AudioEncoder {
public:
    // The container written: a row of MediaFormats that the file writer writes (open() refuses
    // MP3 and AMR, which the app writes itself).
    using Type = MediaFormats::Container;

    // Another stream of the same file, such as a movie's video. It adds its stream before the
    // header is written and writes its own packets; when the file closes it is finished first,
    // with the length of the audio written.
    class CompanionStream {
    public:
        virtual ~CompanionStream() = default;
        virtual bool addStream(AVFormatContext *format, std::string *error) = 0;
        virtual bool finish(MediaTime audioLength, std::string *error) = 0;
    };

    // The AAC bit rate of recordings: 64 kbit/s suits mono speech and music at 44100 Hz.
    static constexpr int aacBitRate = 64000;

    AudioFileWriter() = default;
    ~AudioFileWriter() override;
    AudioFileWriter(const AudioFileWriter &) = delete;
    AudioFileWriter &operator=(const AudioFileWriter &) = delete;

    // Creates the file (replacing one that is there: callers reserve their name first).
    // bitRate is the AAC encoder's (other formats ignore it). A companion, when given, must
    // outlive the writer's close().
    bool open(const std::string &path, Type type, int sampleRate, std::string *error = nullptr,
              int bitRate = aacBitRate, CompanionStream *companion = nullptr);
    bool write(const int16_t *samples, size_t frames) override;
    // M4A and MP4 end their fragment, the file is synced, and a durable writer keeps the audio its
    // encoder holds beside the journal.
    bool flush() override;
    // Finishes the file; false when any write failed or the trailer could not be written.
    bool close() override;
    // The same, with the failure in *error.
    bool close(std::string *error);
    bool isOpen() const override { return format_ != nullptr; }
    // The encoder's configuration record (AAC AudioSpecificConfig, ALAC cookie); empty for PCM.
    std::vector<uint8_t> magicCookie() const;
    int64_t samplesWritten() const { return samplesWritten_; }

private:
    bool fail(const std::string &what, int averror);
    bool openFile(const std::string &path);
    bool encodeStaged();
    bool writePcm(const int16_t *samples, size_t frames);
    bool send(const AVFrame *frame);
    bool persist(bool now = false);
    bool finishDurable();
    RecordingJournal::Entry journalEntry() const;
    void closeFile();
    void release();
    bool fragmented() const;
    void startKeepingHeldAudio();
    static int writeToFile(void *opaque, uint8_t *data, int size);
    static int64_t seekInFile(void *opaque, int64_t offset, int whence);

    AVFormatContext *format_ = nullptr;
    AVCodecContext *codec_ = nullptr;
    AVFrame *frame_ = nullptr;
    AVPacket *packet_ = nullptr;
    CompanionStream *companion_ = nullptr;
    Type type_ = Type::WAVE;
    std::string path_;
    int fd_ = -1;
    int fileError_ = 0;           // errno of the first failed write
    int64_t fragmentStart_ = 0;   // samples encoded when the current fragment began
    int64_t lastSync_ = 0;        // samples written at the last sync to the disk
    int64_t wholeFragmentsEnd_ = 0; // file offset after the last fragment that reached the file
    int sampleRate_ = 0;
    std::vector<int16_t> staged_;
    size_t stagedFrames_ = 0;
    int64_t samplesWritten_ = 0;
    int64_t samplesEncoded_ = 0;
    uint32_t packetsWritten_ = 0;
    HeldAudioKeeper heldAudio_;
};
