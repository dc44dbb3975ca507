/*
 * Starts a recording by opening the MP3 encoder at the format's recording rate.
 */
#include "engine/MP3Recorder.h"

bool MP3Recorder::subStart(std::string *error)
{
    return openEncoder(mp3_, [this](const std::string &path) { return mp3_.open(path, audioFormat().recordingRate); }, error);
}
