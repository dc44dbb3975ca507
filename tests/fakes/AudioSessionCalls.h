#pragma once

#include "platform/audio/AudioSession.h"

#include <mutex>
#include <string>
#include <vector>

// Notes every setter call of the shared audio session while it lives ("category Record",
// "active 1", ...), oldest first.
class AudioSessionCalls {
public:
    AudioSessionCalls()
    {
        AudioSession::shared().setCallObserver([this](const std::string &call) {
            std::lock_guard lock(mutex_);
            calls_.push_back(call);
        });
    }
    ~AudioSessionCalls() { AudioSession::shared().setCallObserver({}); }
    AudioSessionCalls(const AudioSessionCalls &) = delete;
    AudioSessionCalls &operator=(const AudioSessionCalls &) = delete;

    std::vector<std::string> calls() const
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};
