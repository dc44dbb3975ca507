#pragma once

// What a list level needs of the trim panel that bounds its playback: the chosen start and end
// (seconds), the position it shows, the recording's length, and the request to close it. The
// trim panel implements it; a level without one plays between 0 and the player's duration.
class TrimPanel {
public:
    virtual ~TrimPanel() = default;
    virtual double startTime() const = 0;
    virtual double endTime() const = 0;
    virtual void setCurrentTime(double seconds) = 0;
    // Resets the bounds to the whole recording of that length.
    virtual void setDuration(double seconds) = 0;
    // Asks the panel's delegate to cancel trimming (the screen then closes the panel).
    virtual void cancelAction() = 0;
    // Whether the panel is in the bar's place; the skip buttons then move its handles: the end
    // earlier (minusSec) or the start later (plusSec).
    virtual bool isShown() const = 0;
    virtual void minusSec(double seconds) = 0;
    virtual void plusSec(double seconds) = 0;
};
