#include "engine/AMRRecorder.h"

#include "platform/core/Log.h"

#include <unistd.h>

bool AMRRecorder::subStart(std::string *error)
{
    const std::string path = reserveOutputFile(error);
    if (path.empty())
        return false;
    amr_.setJournal(&journal());
    if (amr_.open(path))
        return true;
    if (error)
        *error = amr_.error();
    ::unlink(path.c_str());
    return false;
}

void AMRRecorder::subWriteAudioBuffer(const AudioInputBuffer &buffer)
{
    if (buffer.frames > 0 && !amr_.write(buffer.samples, buffer.frames))
        reportWriteFailure(amr_.error());
}

void AMRRecorder::subStop()
{
    if (!amr_.close() && !amr_.error().empty())
        Log::write("Could not close file: %@", {amr_.error()});
}
