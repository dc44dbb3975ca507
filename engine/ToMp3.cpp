/*
 * Runs one conversion to temp.mp3 on the job's thread: the subclass's convertThread reads the
 * source and feeds encodeToOutput, which streams read-ahead blocks into the MP3 encoder, and the
 * finish step cleans up after a cancel.
 */
#include "engine/ToMp3.h"

#include "engine/Mp3Encoder.h"
#include "platform/core/FileOps.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"

void ToMp3::convertWithUrl(const std::string &path)
{
    start([this, path] { run(path); });
}

void ToMp3::run(const std::string &path)
{
    // Removes a leftover output from an earlier conversion before this one writes.
    clearFiles();
    convertThread(path);
    finish([job = sharedAs<ToMp3>()] { job->clearFiles(); });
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

void ToMp3::encodeToOutput(int sampleRate, size_t outputBytes, ReadAhead::Produce nextBlock)
{
    Mp3Encoder mp3(outputBytes);
    if (!mp3.open(audioURL(), sampleRate))
        return fail(mp3.error());
    setStarted(true);
    ReadAhead blocks(std::move(nextBlock));
    while (const SampleBuffer *block = blocks.next()) {
        // A cancel still closes the encoder below; the finished file is then deleted by the
        // cleanup handed to finish in run.
        if (cancelled())
            break;
        if (!mp3.write(block->samples.data(), block->samples.size()))
            return fail(mp3.error());
    }
    blocks.stop();
    if (!mp3.close())
        fail(mp3.error());
}

void ToMp3::setProgress(double done, double whole)
{
    // No known whole leaves the progress as it was; 3 of 12 stores 0.25.
    if (whole > 0)
        storeProgress(done / whole);
}
