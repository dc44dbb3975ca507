#pragma once

#include <string>
#include <vector>

// The screen the app lays itself out for. A desktop has no phone screen, so the user picks one
// of the phone sizes or the pad: with --device on the command line, else the "DeviceProfile"
// setting, else the 667-point phone. The window takes the profile's size.
class DeviceProfile {
public:
    enum class Kind { Phone568, Phone667, Phone736, Pad };

    static const DeviceProfile &current();
    // Chooses the profile for this process (from --device or the setting); call before any
    // window exists. Unknown names keep the default and answer false.
    static bool select(const std::string &name);
    // Forgets the choice, as at a start: the next current() reads the setting again (for tests
    // that run many in one process).
    static void resetSelection();
    static std::vector<std::string> names();

    Kind kind() const { return kind_; }
    std::string name() const;
    bool isPad() const { return kind_ == Kind::Pad; }
    // Portrait size in points.
    int width() const;
    int height() const;
    // The screen class the layout rules test: 2 for the pad, else by height 736 → 4, 667 → 3,
    // 568 → 1 (0 for any other height).
    unsigned deviceType() const;
    // "iPhone" or "iPad": the model name the platform would report.
    std::string model() const;

private:
    explicit DeviceProfile(Kind kind) : kind_(kind) {}
    Kind kind_;
};
