#pragma once

#include <QString>
#include <string>

// What a long task shows while it runs: a spinner, a round progress or a custom image
// ("Checkmark.png", "Cross.png"), and a label. ProgressOverlay shows it on the screen; the
// logic that drives it (imports, edit jobs) talks only to this interface, so it runs headless
// in tests. Every setter may be called from any thread.
class ProgressDisplay {
public:
    enum class Mode { Indeterminate, Determinate, CustomView };

    virtual ~ProgressDisplay() = default;
    virtual void setMode(Mode mode) = 0;
    virtual void setLabelText(const QString &text) = 0;
    // 0 to 1; shown in Determinate mode.
    virtual void setProgress(float progress) = 0;
    // A bundle image, shown in CustomView mode.
    virtual void setCustomImage(const std::string &name) = 0;
};
