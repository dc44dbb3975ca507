/*
 * Feeds the reader's 16-bit samples straight to the MP3 encoder, which is opened at the job's rate
 * and closed just before the job ends.
 */
#include "engine/EditorToMP3.h"

void EditorToMP3::subStart()
{
    if (!encoder_.open(outputAudioURL(), int(sampleRate())))
        return fail(encoder_.error());
    setReadyForMoreMediaData(true);
}

void EditorToMP3::subWrite(const uint8_t *bytes, uint32_t totalLength)
{
    if (!encoder_.write(reinterpret_cast<const int16_t *>(bytes), totalLength / 2))
        fail(encoder_.error());
}

void EditorToMP3::subStop()
{
    if (encoder_.isOpen() && !encoder_.close())
        fail(encoder_.error());
    setReadyForMoreMediaData(false);
    completeJob();
}
