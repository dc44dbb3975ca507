/*
 * Writes the job's AAC first as an M4A file and then, in endProcess, copies that file's packets
 * into the AAC file, reporting the copy as the last share of progress.
 */
#include "engine/EditorToAAC.h"

#include "platform/core/Paths.h"
#include "platform/media/AudioPacketCopy.h"

std::string EditorToAAC::format() const
{
    // endProcess runs before finished is set, so it still gets the M4A path from outputAudioURL().
    return std::string(finished() ? output().extension : inM4A().extension);
}

// The shares: AMR pre-conversion, transcoding, repackaging (summing to 1 in every case).
float EditorToAAC::subProcessScale() const
{
    // Worked shares: no AMR gives 0 + 0.9 + 0.1, AMR with pitch gives 0.2 + 0.75 + 0.05, and AMR
    // alone gives 0.4 + 0.5 + 0.1.
    return !isAMR() ? 0.0f : isPitch() ? 0.2f : 0.4f;
}

float EditorToAAC::mainProcessScale() const
{
    return !isAMR() ? 0.9f : isPitch() ? 0.75f : 0.5f;
}

float EditorToAAC::selfProcessScale() const
{
    return !isAMR() ? 0.1f : isPitch() ? 0.05f : 0.1f;
}

void EditorToAAC::endProcess()
{
    const std::string m4a = outputAudioURL();
    AudioPacketCopy copy;
    const std::string aac = Paths::deletingExtension(m4a) + "." + std::string(output().extension);
    if (!copy.open(m4a, aac, output().muxer()))
        return fail(copy.error());
    // Continues from where the transcoding stopped, e.g. 0.9 + 500/1000 × 0.1 = 0.95 halfway
    // through the packets.
    const double start = lastProcess();
    while (!cancelled() && copy.copyNext())
        if (copy.packetCount() > 0)
            setProgress(start + double(copy.packetsCopied()) / double(copy.packetCount()) * selfProcessScale());
    // Also reached after a cancel ends the loop early.
    if (!copy.finish())
        fail(copy.error());
}
