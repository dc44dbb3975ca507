/*
 * Converts the audio of a readable file to MP3. The asset is checked for audio tracks, then read
 * as mono 44100 Hz buffers and encoded buffer by buffer, with progress taken from each buffer's
 * first sample.
 */
#include "engine/AudioToMp3.h"

#include "common/Helper.h"
#include "platform/media/Asset.h"
#include "platform/media/AssetReader.h"

void AudioToMp3::convertThread(const std::string &path)
{
    constexpr int rate = 44100;
    const auto asset = Asset::withPath(path);
    const double length = Helper::shared().realDurationWithAudioUrl(path);
    if (asset->audioTracks().empty())
        return fail(path + ": " + (asset->openError().empty() ? "no audio track" : asset->openError()));
    AssetReader reader(asset, rate);
    if (!reader.startReading())
        return fail(reader.error());
    if (cancelled())
        return;

    encodeToOutput(rate, 88200, [&](SampleBuffer &buffer) {
        if (!reader.readNextSampleBuffer(buffer))
            return false;
        setProgress(double(buffer.firstSample) / rate, length);
        return true;
    });
    // A reader that stopped with a failure turns the ended loop into an error.
    if (reader.status() == AssetReader::Status::Failed)
        fail(reader.error());
}
