#include "engine/AmrToMp3.h"

#include "engine/AmrReader.h"
#include "engine/Mp3Encoder.h"
#include "platform/core/Log.h"

namespace {

constexpr int kSampleRate = 8000;
constexpr size_t kOutputBytes = 16000;

} // namespace

void AmrToMp3::convertThread(const std::string &path)
{
    AmrReader reader;
    if (!reader.open(path))
        return fail(reader.error());
    if (reader.truncated())
        Log::write("%@ ends inside a frame; the part frame is left out", {path});
    duration_ = reader.duration();
    currentTime_ = 0;
    if (cancelled())
        return;

    Mp3Encoder mp3(kOutputBytes);
    if (!mp3.open(audioURL(), kSampleRate))
        return fail(mp3.error());
    setStarted();
    AmrReader::Chunk samples;
    while (!cancelled() && reader.readChunk(samples) > 0) {
        if (!mp3.encode(samples.data(), samples.size()))
            return fail(mp3.error());
        currentTime_ = reader.currentTime();
        setProgress(currentTime_, duration_);
    }
    reader.close();
    if (!mp3.finish())
        fail(mp3.error());
}
