#pragma once

#include <QSizeF>

// The device screen the app lays itself out for (the device profile), in points. The app's
// share of it is its window: the bounds are the key window's size (the profile's portrait size
// before a window exists), so a narrowed window is laid out as a split view would be. The
// application frame is those bounds less the 20-point status bar strip at the top.
class Screen {
public:
    static double longerSide();
    static double shorterSide();
    static QSizeF bounds();
    static QSizeF applicationFrameSize();
    // The size of one page of the root controller for an interface orientation: portrait (1, 2,
    // the pages one at a time) the application frame; landscape (3, 4) half the longer side wide
    // (the pages side by side) and the shorter side high.
    static QSizeF pageSize(int orientation);
    // Seconds between two refreshes of the display the app shows on (of the key window's
    // screen, else the primary one); 1/60 when the display does not tell.
    static double refreshInterval();
    static constexpr double statusBarHeight = 20;
};
