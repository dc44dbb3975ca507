#pragma once

#include "platform/ui/ProgressDisplay.h"

#include <mutex>
#include <string>
#include <vector>

namespace test {

// A progress display that keeps the last label and image and every progress it was given, for imports and edit
// jobs run without an overlay. Safe from any thread.
class RecordingDisplay : public ProgressDisplay {
public:
    void setMode(Mode) override {}
    void setLabelText(const QString &text) override
    {
        std::lock_guard lock(mutex_);
        label_ = text.toStdString();
    }
    void setProgress(float progress) override
    {
        std::lock_guard lock(mutex_);
        progress_.push_back(progress);
    }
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
    // Every progress shown, in order.
    std::vector<float> progressShown() const
    {
        std::lock_guard lock(mutex_);
        return progress_;
    }

private:
    mutable std::mutex mutex_;
    std::string label_;
    std::string image_;
    std::vector<float> progress_;
};

} // namespace test
