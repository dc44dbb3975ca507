#pragma once

#include "platform/services/IdleInhibitor.h"

#include <cstdint>
#include <optional>

// Asks the desktop's screen saver (org.freedesktop.ScreenSaver on the session bus) to hold off,
// keeping the cookie it answers until the inhibition ends. Without a session bus or a screen
// saver service nothing else happens: the first refusal is logged, later ones are not (every
// playback and edit asks). The screen saver drops an inhibition by itself when the app leaves
// the bus.
class ScreenSaverInhibitor : public IdleInhibitor {
public:
    void setInhibited(bool inhibited) override;
    bool isInhibited() const override { return inhibited_; }
    // The cookie of the inhibition in force, none when the screen saver did not grant one.
    std::optional<uint32_t> cookie() const { return cookie_; }

private:
    std::optional<uint32_t> cookie_;
    bool inhibited_ = false;
    bool refusalLogged_ = false;
};
