#pragma once

#include "engine/Editor.h"
#include "tests/support/TestSupport.h"

#include <memory>
#include <string>
#include <vector>

// Fixtures and measurements shared by the editor's tests.
namespace editor_test {

// Constant or simple signals, so levels after an edit are exact.
std::string constant(const test::TempDir &dir, const std::string &name, double level, double seconds, int rate = 44100);
std::string tone(const test::TempDir &dir, const std::string &name, double seconds, double frequency = 440,
                 double amplitude = 0.5, const std::vector<std::string> &codec = {"-c:a", "pcm_s16le"});
// An AMR recording of a 300 Hz tone made by the app's own AMR writer.
std::string amr(const test::TempDir &dir, const std::string &name, double seconds);

std::vector<int16_t> wavSamples(const std::string &path);

// Mean, RMS (both relative to full scale) and tone frequency (by zero crossings) over a span.
double level(const std::vector<int16_t> &s, double from, double to, int rate = 44100);
double rms(const std::vector<int16_t> &s, double from, double to, int rate = 44100);
double frequency(const std::vector<int16_t> &s, double from, double to, int rate = 44100);

struct Outcome {
    bool error = false;
    bool cancelled = false;
    std::vector<float> progress;
};

// Runs a job to its end, checking that progress never falls, never exceeds 1.0 and ends at 1.0
// on success; then lets the main thread run what the job queued.
Outcome run(const std::shared_ptr<Editor> &job, const std::string &source = {});

} // namespace editor_test
