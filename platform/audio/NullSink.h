#pragma once

#include "platform/audio/PcmFormat.h"

#include <memory>
#include <mutex>
#include <vector>

// An output device without sound hardware, for tests: its streams play only when its virtual
// clock is moved on, so positions and ends can be checked exactly. While installed it is the
// device of every AudioOutput::open(); it keeps every frame its streams have played.
class NullSink {
public:
    // Installs a null sink until the returned object is destroyed. Each stream buffers up to
    // bufferSeconds of audio ahead of the clock.
    static std::shared_ptr<NullSink> install(double bufferSeconds = 0.25);
    ~NullSink();

    // Moves the clock on by seconds: each running stream plays that much of its audio. A stream
    // starts, and after running dry starts again, once its buffer is full, as a sound server
    // waits for its start threshold; until then it waits for its writer, unless the writer has
    // said it is idle since it last read the position, and so knows of everything played (a
    // stream then plays what it holds, and the rest of the time is silence that no position
    // counts).
    void advance(double seconds);
    // The device goes away: its open streams fail (later opens still succeed).
    void disconnect();
    // Everything the streams have played, in the order the streams were opened.
    std::vector<int16_t> heard() const;

    struct Stream;

private:
    explicit NullSink(double bufferSeconds);
    double bufferSeconds_;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Stream>> streams_;
};
