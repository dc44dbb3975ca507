/*
 * Supplies the ToMp4 job with the audio of any readable asset. The asset kept by
 * convertWithUrlThread is read again in writeAudio as 44100 Hz buffers, each appended to the
 * writer while it takes more.
 */
#include "engine/AudioToMp4.h"

#include "common/Helper.h"
#include "platform/media/Asset.h"
#include "platform/media/AssetReader.h"
#include "platform/media/AssetWriter.h"

namespace {
constexpr int kSampleRate = 44100;
} // namespace

bool AudioToMp4::convertWithUrlThread(const std::string &path)
{
    asset_ = Asset::withPath(path);
    return convertWithAsset(*asset_, Helper::shared().realDurationWithAudioUrl(path));
}

AudioSettings AudioToMp4::audioSettings() const
{
    return {AudioSettings::Format::AAC, kSampleRate, kSampleRate, false};
}

bool AudioToMp4::writeAudio(AssetWriter &writer)
{
    AssetReader reader(asset_, kSampleRate);
    if (!reader.startReading()) {
        fail(reader.error());
        return false;
    }
    if (!startWriting(writer))
        return false;
    auto buffer = reader.copyNextSampleBuffer();
    while (buffer && takesMoreAudio()) {
        const double time = buffer->presentationTime().seconds();
        writer.appendSampleBuffer(*buffer);
        // The next buffer is fetched before the progress is set, so the progress shows the time of
        // the buffer just appended.
        buffer = reader.copyNextSampleBuffer();
        setProgress(time);
    }
    if (reader.status() == AssetReader::Status::Failed)
        fail(reader.error());
    return true;
}
