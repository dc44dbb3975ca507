#include "engine/MP3Recorder.h"

#include "platform/core/Log.h"

#include <unistd.h>

bool MP3Recorder::subStart(std::string *error)
{
    const std::string path = reserveOutputFile(error);
    if (path.empty())
        return false;
    mp3_.setJournal(&journal());
    if (mp3_.open(path, audioFormat().recordingRate))
        return true;
    if (error)
        *error = mp3_.error();
    ::unlink(path.c_str());
    return false;
}

void MP3Recorder::subWriteAudioBuffer(const AudioInputBuffer &buffer)
{
    if (!mp3_.encode(buffer.samples, buffer.frames))
        reportWriteFailure(mp3_.error());
}

void MP3Recorder::subStop()
{
    if (!mp3_.finish() && !mp3_.error().empty())
        Log::write("Could not close file: %@", {mp3_.error()});
}
