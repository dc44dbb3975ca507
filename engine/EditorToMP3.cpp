#include "engine/EditorToMP3.h"

void EditorToMP3::subStart()
{
    if (!encoder_.open(outputAudioURL(), int(sampleRate())))
        return setError(encoder_.error());
    setReadyForMoreMediaData(true);
}

void EditorToMP3::subWrite(const uint8_t *bytes, uint32_t totalLength)
{
    if (!encoder_.encode(reinterpret_cast<const int16_t *>(bytes), totalLength / 2))
        setError(encoder_.error());
}

void EditorToMP3::subStop()
{
    if (encoder_.isOpen() && !encoder_.finish())
        setError(encoder_.error());
    setReadyForMoreMediaData(false);
    completeJob();
}
