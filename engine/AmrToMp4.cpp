/*
 * Makes a movie of an AMR-NB recording with the reader as its audio source. convertWithUrlThread
 * opens the reader and hands over to the ToMp4 job, which calls audioSettings and writeAudio. The
 * reader is closed once convertWithAsset returns.
 */
#include "engine/AmrToMp4.h"

#include "platform/core/Log.h"
#include "platform/media/Asset.h"
#include "platform/media/AssetWriter.h"

namespace {
constexpr int kSampleRate = 8000;
} // namespace

bool AmrToMp4::convertWithUrlThread(const std::string &path)
{
    if (!reader_.open(path)) {
        fail(reader_.error());
        return false;
    }
    if (reader_.truncated())
        Log::write("%@ ends inside a frame; the part frame is left out", {path});
    duration_ = reader_.duration();
    currentTime_ = 0;
    // The asset serves the export check only.
    const bool handedOver = convertWithAsset(*Asset::withPath(path), duration_);
    reader_.close();
    return handedOver;
}

AudioSettings AmrToMp4::audioSettings() const
{
    return {AudioSettings::Format::AAC, kSampleRate, kSampleRate, false};
}

bool AmrToMp4::writeAudio(AssetWriter &writer)
{
    if (!startWriting(writer))
        return false;
    AmrReader::Chunk chunk;
    while (takesMoreAudio()) {
        // The first sample's index is taken before readChunk advances the position, so chunks join
        // without gaps: position 20 gives sample 20 × 160 = 3200.
        const int64_t first = reader_.position() * AmrReader::kFrameSamples;
        const int frames = reader_.readChunk(chunk);
        if (frames == 0)
            break;
        const SampleBuffer buffer{{chunk.begin(), chunk.begin() + frames * AmrReader::kFrameSamples}, kSampleRate, first};
        writer.appendSampleBuffer(buffer);
        currentTime_ = reader_.currentTime();
        setProgress(currentTime_);
    }
    return true;
}
