#pragma once

#include <string>
#include <vector>

// What the command line asks of a start of the app:
//   voicerec [--device NAME] [--quick-action TYPE] [FILE...]
//   voicerec --help | --version
// Options take their value as the next argument or after "=". "--" ends the options; every
// other argument is a file to open. An unknown option, a missing value or an unknown quick
// action is an error, so nothing is silently ignored.
struct CommandLine {
    enum class Action { Run, Help, Version, Error };

    Action action = Action::Run;
    // Why the command line was refused (Action::Error).
    std::string error;
    // The device profile asked for, "" for the stored one.
    std::string device;
    // For a running app, in order: "activate" or "quick-action TYPE", then "open FILE-URL" per file.
    std::vector<std::string> requests;

    // The arguments without the program's name.
    static CommandLine parse(const std::vector<std::string> &arguments);
    static std::string usage();
};
