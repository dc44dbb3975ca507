/*
 * Gives the M4A recorder its format name and the M4A container that its AAC base writes.
 */
#include "engine/M4ARecorder.h"

std::string M4ARecorder::format() const
{
    return "m4a";
}

std::optional<AudioFileWriter::Type> M4ARecorder::subFileTypeID() const
{
    return AudioFileWriter::Type::M4A;
}
