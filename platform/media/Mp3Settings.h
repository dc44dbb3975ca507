#pragma once

struct lame_global_struct;

// The LAME settings every MP3 the app writes shares: variable bit rate (LAME's default VBR mode,
// quality 4, 16 to 320 kbit/s), mono output, and both filter widths set to the sample rate.
namespace Mp3Settings {

enum class Stream {
    // A file of its own: its first frame is left empty for the Xing tag.
    whole,
    // Frames appended to a file's frames: no tag frame and no bit reservoir, so each frame
    // decodes without bytes of the frames before it.
    appended,
};

// A LAME encoder with these settings for the given rate, ready to encode (lame_close releases
// it); nullptr when LAME cannot be created or refuses the rate.
lame_global_struct *newEncoder(int sampleRate, Stream stream);

} // namespace Mp3Settings
