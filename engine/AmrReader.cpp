#include "engine/AmrReader.h"

#include "engine/AmrStorage.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <opencore-amrnb/interf_dec.h>

namespace {

constexpr long kHeaderSize = long(AmrStorage::header.size());

// Block sizes of the AMR-NB storage format less the table-of-contents byte; types 9 to 15
// (reserved and no-data) are the table-of-contents byte alone.
constexpr std::array<int, 16> kSpeechBytes = {12, 13, 15, 17, 19, 20, 26, 31, 5, 0, 0, 0, 0, 0, 0, 0};

} // namespace

AmrReader::~AmrReader()
{
    close();
}

int AmrReader::speechBytes(uint8_t toc)
{
    return kSpeechBytes[(toc >> 3) & 15];
}

bool AmrReader::isAmrFile(const std::string &path)
{
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    char header[kHeaderSize] = {};
    const bool amr = std::fread(header, 1, kHeaderSize, file) == kHeaderSize && std::string_view(header, kHeaderSize) == AmrStorage::header;
    std::fclose(file);
    return amr;
}

bool AmrReader::open(const std::string &path)
{
    close();
    error_.clear();
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_) {
        error_ = "Could not open " + path + ": " + std::strerror(errno);
        return false;
    }
    char header[kHeaderSize] = {};
    if (std::fread(header, 1, kHeaderSize, file_) != kHeaderSize || std::string_view(header, kHeaderSize) != AmrStorage::header) {
        error_ = path + (std::ftell(file_) == 0 ? " is empty" : " is not an AMR file");
        close();
        return false;
    }
    headerSize_ = kHeaderSize;
    if (!indexFrames()) {
        error_ = "Could not read " + path + ": " + std::strerror(errno);
        close();
        return false;
    }
    decoder_ = Decoder_Interface_init();
    if (!decoder_) {
        error_ = "Could not create the AMR decoder";
        close();
        return false;
    }
    return true;
}

bool AmrReader::indexFrames()
{
    index_.clear();
    frameCount_ = 0;
    position_ = 0;
    truncated_ = false;
    int64_t offset = 0;
    for (;;) {
        // Frames 0, 50, 100, ... and, when the count is a multiple of 50, the end of the data.
        if (frameCount_ % kIndexStride == 0)
            index_.push_back(offset);
        const int size = readFrame();
        if (size <= 0) {
            truncated_ = size < 0;
            break;
        }
        offset += size;
        ++frameCount_;
    }
    if (std::ferror(file_))
        return false;
    return std::fseek(file_, headerSize_, SEEK_SET) == 0;
}

int AmrReader::readFrame()
{
    const int toc = std::getc(file_);
    if (toc == EOF)
        return 0;
    frame_[0] = static_cast<uint8_t>(toc);
    const size_t speech = static_cast<size_t>(speechBytes(frame_[0]));
    if (std::fread(frame_.data() + 1, 1, speech, file_) != speech)
        return -1;
    return 1 + static_cast<int>(speech);
}

int AmrReader::readChunk(Chunk &samples)
{
    samples.fill(0);
    int frames = 0;
    while (decoder_ && frames < kChunkFrames && position_ < frameCount_ && readFrame() > 0) {
        Decoder_Interface_Decode(decoder_, frame_.data(), samples.data() + frames * kFrameSamples, 0);
        ++position_;
        ++frames;
    }
    return frames;
}

void AmrReader::seek(double seconds)
{
    if (!isOpen())
        return;
    if (!(seconds >= 0) || seconds > playerDuration())
        seconds = 0;
    // Whole frames of 20 ms, computed as whole 13-byte frames of a 650-byte second so that a
    // 4.75 kbit/s file lands on exactly the byte the byte arithmetic gives.
    const auto frame = static_cast<int64_t>(std::floor(seconds * 650)) / 13;
    seekFrame(std::min(frame, frameCount_));
}

void AmrReader::seekFrame(int64_t frame)
{
    // The decoder predicts each frame from the ones it decoded before: after a jump it starts
    // afresh, as at the start of the file (a state carried over from later frames can garble the
    // rest of the play).
    if (void *fresh = Decoder_Interface_init()) {
        Decoder_Interface_exit(decoder_);
        decoder_ = fresh;
    }
    const auto entry = static_cast<size_t>(frame / kIndexStride);
    if (std::fseek(file_, headerSize_ + static_cast<long>(index_[entry]), SEEK_SET) != 0)
        return;
    for (position_ = static_cast<int64_t>(entry) * kIndexStride; position_ < frame && readFrame() > 0;)
        ++position_;
}

double AmrReader::duration() const
{
    return static_cast<double>(frameCount_ / kFramesPerSecond);
}

double AmrReader::playerDuration() const
{
    return duration() + 0.6;
}

double AmrReader::currentTime() const
{
    return static_cast<double>(position_) / kFramesPerSecond;
}

void AmrReader::close()
{
    if (decoder_) {
        Decoder_Interface_exit(decoder_);
        decoder_ = nullptr;
    }
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    frameCount_ = 0;
    position_ = 0;
    index_.clear();
}
