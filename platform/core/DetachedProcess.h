#pragma once

#include <string>
#include <vector>

// Starts a program for the user that outlives the app: in a session of its own, never through
// a shell, with the file-creation mask the app started with (the app keeps its own files
// private, the programs it starts for the user, a mail composer or a file's viewer, do not
// inherit that). Answers whether the program was started; its standard streams are the app's.
class DetachedProcess {
public:
    static bool start(const std::string &program, const std::vector<std::string> &arguments);
};
