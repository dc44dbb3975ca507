#pragma once

#include "shell/CommandLine.h"

#include <optional>

// What every start does before it is the app: answers help, version and refusals, checks the
// device asked for, and takes the app home's lock or hands the requests to the app that holds
// it. The exit status when the start ends here; none when it is the app, with the lock's open
// file in *lockFile.
std::optional<int> startOrHandOver(const CommandLine &line, int *lockFile);
