#pragma once

#include <memory>
#include <string>

// Keeps the screen from dimming, locking or sleeping while a screen of the app needs it (the
// platform's idle timer turned off). On and off, not counted: one setInhibited(false) ends
// every earlier setInhibited(true). Without a desktop to ask, nothing happens. Main thread.
class IdleInhibitor {
public:
    virtual ~IdleInhibitor() = default;

    // The instance in use: the desktop's screen saver over D-Bus unless another was installed.
    static IdleInhibitor &shared();
    static void setShared(std::unique_ptr<IdleInhibitor> inhibitor);

    virtual void setInhibited(bool inhibited) = 0;
    virtual bool isInhibited() const = 0;
};
