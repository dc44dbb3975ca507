#pragma once

#include "common/AudioFormats.h"
#include "engine/Recorder.h"

#include <memory>
#include <string>

class Editor;
class Player;
class ToMp3;
class ToMp4;

// The engine's classes for each format of the table in common/AudioFormats: its recorder and its
// edit output, and for a recording's file the player and the movie conversion that read it. The
// one place the engine chooses a class by format: a format added to the table gets its row here.
namespace FormatCodecs {

// A new recorder writing the format; null for a format that is never recorded (recordingRate 0).
Recorder::Pointer<Recorder> recorder(const AudioFormat &format);
// A new edit output writing the format.
std::shared_ptr<Editor> editor(const AudioFormat &format);
// A player for the file at path: AMRPlayer for a format the app decodes itself, else ApplePlayer.
std::shared_ptr<Player> player(const std::string &path);
// The conversion of the file at path into MP3: AmrToMp3 for a file in AMR's storage format (by
// its header, whatever its name), else AudioToMp3.
std::shared_ptr<ToMp3> mp3Conversion(const std::string &path);
// The conversion of the file at path into a movie: AmrToMp4 for a format the app decodes itself,
// else AudioToMp4.
std::shared_ptr<ToMp4> movieConversion(const std::string &path);

} // namespace FormatCodecs
