#pragma once

// Spoken English for the tests and the benchmarks: espeak-ng speaks a text and ffmpeg converts
// it. Programs are run directly (no shell), with nothing on their input.

#include <string>
#include <vector>

namespace speech {

// Runs a program with its arguments, its output discarded, its errors shown on stderr when
// showErrors is set; answers whether it exited 0.
bool run(const std::vector<std::string> &argv, bool showErrors);

struct Options {
    // espeak-ng's speed; 0 for its own default.
    int wordsPerMinute = 0;
    // Above 0: the speech repeated to this length in seconds; else as long as it is spoken.
    double seconds = 0;
};

// Speaks text into the WAV file voice (made only when it does not exist yet, so that a run of
// several files speaks once), then converts it with ffmpeg's output options (rate, channels,
// codec) into path. Answers whether both steps worked; the errors go to stderr.
bool make(const std::string &text, const std::string &voice, const Options &options,
          const std::vector<std::string> &outputOptions, const std::string &path);

} // namespace speech
