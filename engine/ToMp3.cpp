#include "engine/ToMp3.h"

#include <algorithm>
#include <thread>

#include "engine/Mp3Encoder.h"
#include "platform/core/FileOps.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/Paths.h"

void ToMp3::convertWithUrl(const std::string &path)
{
    // Reset here, not on the job's thread, so a cancel sent right after this call is kept.
    started_ = false;
    error_ = false;
    cancelled_ = false;
    progress_ = 0;
    finished_ = false;
    std::thread([job = shared_from_this(), path] { job->run(path); }).detach();
}

void ToMp3::run(const std::string &path)
{
    clearFiles();
    convertThread(path);
    if (cancelled_) {
        MainThread::post([job = shared_from_this()] { job->clearFiles(); });
    } else if (!error_) {
        progress_ = 1.0f;
    }
    finished_.store(true, std::memory_order_release);
}

void ToMp3::clearFiles() const
{
    const std::string output = audioURL();
    if (!FileOps::exists(output))
        return;
    if (const int failure = FileOps::removeRecursive(output))
        Log::write("%@", {FileOps::errorText(failure)});
}

std::string ToMp3::audioURL() const
{
    return Paths::join(Paths::temporary(), "temp.mp3");
}

void ToMp3::fail(const std::string &message)
{
    Log::write("%@", {message});
    error_ = true;
}

void ToMp3::encodeToOutput(int sampleRate, size_t outputBytes, const std::function<std::span<const int16_t>()> &nextBlock)
{
    Mp3Encoder mp3(outputBytes);
    if (!mp3.open(audioURL(), sampleRate))
        return fail(mp3.error());
    started_ = true;
    while (!cancelled_) {
        const auto block = nextBlock();
        if (block.empty())
            break;
        if (!mp3.encode(block.data(), block.size()))
            return fail(mp3.error());
    }
    if (!mp3.finish())
        fail(mp3.error());
}

void ToMp3::setProgress(double done, double whole)
{
    if (whole > 0)
        progress_ = static_cast<float>(std::clamp(done / whole, 0.0, 1.0));
}
