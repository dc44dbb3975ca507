/*
 * Gives the MP4 recorder its format name and the MPEG-4 container that its AAC base writes.
 */
#include "engine/MP4Recorder.h"

std::string MP4Recorder::format() const
{
    return "mp4";
}

std::optional<AudioFileWriter::Type> MP4Recorder::subFileTypeID() const
{
    return AudioFileWriter::Type::MPEG4;
}
