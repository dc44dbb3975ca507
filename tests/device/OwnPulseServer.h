#pragma once

#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace test {

// A PulseAudio server of one test's own (as the harness starts them), which the test may
// change or take away without disturbing the others; clients of this process reach it.
class OwnPulseServer {
public:
    OwnPulseServer() : script_(test::sourcePath("tools/pulse-test-server"))
    {
        started_ = test::run({script_, "start", dir_.path()});
        setenv("PULSE_SERVER", ("unix:" + dir_.path() + "/native").c_str(), 1);
    }
    ~OwnPulseServer() { stop(); }
    bool started() const { return started_; }
    void stop() { test::run({script_, "stop", dir_.path()}); }
    // Runs pactl on this server.
    bool pactl(std::vector<std::string> arguments) const
    {
        arguments.insert(arguments.begin(), {"env", "PULSE_SERVER=unix:" + dir_.path() + "/native", "pactl"});
        return test::run(arguments);
    }

private:
    std::string script_;
    test::TempDir dir_;
    bool started_ = false;
};
} // namespace test
