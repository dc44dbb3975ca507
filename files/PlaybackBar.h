#pragma once

#include <QRectF>

#include <optional>
#include <string>
#include <vector>

// The rules of the file list screen's playback bar, without widgets: where each control goes
// for the device's screen and the page, which export button the bar shows, the speed each tap
// of the speed button moves to, and what a narrow pad window hides. The screen applies them to
// its buttons.
namespace playbackbar {

enum class Control { Speed, MinusSec, PlusSec, Loop, Speaker, Play, Pause };

struct Page {
    // The device's screen width (the 320 / 375 / 414 point rules follow the device, never the
    // window) and the page's width.
    double screenWidth = 0;
    double width = 0;
    // The bar's top in the page.
    double barTop = 0;
    // Pause stands in play's place while playing.
    bool playing = false;
    // The pad has no earpiece button.
    bool hasSpeaker = true;
};

struct Placement {
    Control control = Control::Play;
    // In the bar (or the trim panel standing in its place), in its coordinates; otherwise
    // floating over the list, in the page's.
    bool inBar = true;
    QRectF frame;
    bool visible = true;

    bool operator==(const Placement &) const = default;
};

// Every control's place, in the order they are placed. Wider than 414 points the controls
// flank play in the bar; narrower, they share a row of cells just above the bar, where below
// 375 points play and pause take the first cell.
std::vector<Placement> layout(const Page &page);

// The wide export button (no back button) shows only at the top level in landscape.
bool showsFullExport(bool portrait, size_t levels);

// On the pad, the controls a root view of that width shows or hides: speed and loop need more
// than 438 points, the skip buttons more than 320.
std::vector<std::pair<Control, bool>> padVisibility(double rootWidth);

struct Speed {
    float rate = 1.0f;
    std::string title = "1x";
    // Any speed but the normal one is shown highlighted.
    bool highlighted = false;
};

// The speed after a tap at the rate now: 1 → 1.5 → 2 → 0.5 → 0.75 → 1.
Speed nextSpeed(float now);

} // namespace playbackbar
