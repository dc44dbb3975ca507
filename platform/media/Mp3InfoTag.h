#pragma once

#include <string>

// The Xing tag with LAME's extension that the first frame of an MP3 recording carries: frame
// count, stream bytes, the 100-entry seek table, the music length and two checksums. The encoder
// writes it when the recording finishes; a recording cut short (a crash, a full disk) has the
// one written while it ran (Mp3Encoder keeps it current), or an empty frame.
//
// repair() cuts the file after its last whole frame and computes the tag's counts, seek table
// and checksums from the frames the file holds, exactly as the encoder computes them at its end.
// The encoder's settings (quality, delay, filters) are kept from the tag the file has; a file
// whose first frame is still empty gets the Xing part alone.
class Mp3InfoTag {
public:
    // On the recording open for reading and writing; false with the reason when it cannot.
    static bool repair(int fd, std::string *reason);
};
