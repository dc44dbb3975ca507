#pragma once

#include "platform/ui/ProgressDisplay.h"

#include <mutex>
#include <string>

namespace test {

// A progress display that keeps the last label and image it was given, for imports and edit
// jobs run without an overlay. Safe from any thread.
class RecordingDisplay : public ProgressDisplay {
public:
    void setMode(Mode) override {}
    void setLabelText(const QString &text) override
    {
        std::lock_guard lock(mutex_);
        label_ = text.toStdString();
    }
    void setProgress(float) override {}
    void setCustomImage(const std::string &name) override
    {
        std::lock_guard lock(mutex_);
        image_ = name;
    }
    std::string label() const
    {
        std::lock_guard lock(mutex_);
        return label_;
    }
    std::string image() const
    {
        std::lock_guard lock(mutex_);
        return image_;
    }

private:
    mutable std::mutex mutex_;
    std::string label_;
    std::string image_;
};

} // namespace test
