/*
 * Converts an AMR-NB recording to MP3 on the job's thread. The reader decodes 10-frame chunks, and
 * each chunk is copied whole into the encoder's buffer and encoded at 8000 Hz, with progress
 * following the reader's position.
 */
#include "engine/AmrToMp3.h"

#include "engine/AmrReader.h"
#include "platform/core/Log.h"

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

    // Every chunk is encoded whole: the part after a last short chunk is silence.
    AmrReader::Chunk samples;
    // The callback answers false once readChunk decodes no frame, which ends the encoding.
    encodeToOutput(8000, 16000, [&](SampleBuffer &buffer) {
        if (reader.readChunk(samples) == 0)
            return false;
        buffer.samples.assign(samples.begin(), samples.end());
        currentTime_ = reader.currentTime();
        setProgress(currentTime_, duration_);
        return true;
    });
}
