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
        return fail(asset->openError().empty() ? path + " has no audio track" : asset->openError());
    AssetReader reader(asset, rate);
    if (!reader.startReading())
        return fail(reader.error());
    if (cancelled())
        return;

    std::optional<SampleBuffer> buffer;
    encodeToOutput(rate, 88200, [&]() -> std::span<const int16_t> {
        buffer = reader.copyNextSampleBuffer();
        if (!buffer)
            return {};
        setProgress(double(buffer->firstSample) / rate, length);
        return buffer->samples;
    });
    if (reader.status() == AssetReader::Status::Failed)
        fail(reader.error());
}
