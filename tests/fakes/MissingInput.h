#pragma once

#include "platform/audio/AudioInputBackend.h"

#include <string>

// A microphone that cannot be opened: every start of a recorder on it fails with this error.
class MissingInput : public AudioInputBackend {
public:
    explicit MissingInput(std::string error = "no input device") : error_(std::move(error)) {}
    bool open(int, Sink *, std::string *error) override
    {
        *error = error_;
        return false;
    }
    bool setRunning(bool, std::string *) override { return false; }
    void close() override {}

private:
    std::string error_;
};
