#pragma once

#include <QRect>

class Popover;
class QWidget;

// How the file list screen shows its panels (join, mix, folder picker): the panel's table
// (screen width - 20) x 368, or 294 on the smallest phones, in a popover of the dark tint of
// screen width x 408 (334) over host, its arrow down at anchor (host coordinates). The popover
// reports its dismissal (didDismiss) after fading out; the screen then drops the panel and the
// popover.
namespace panelpopover {
Popover *present(QWidget *panelView, QWidget *host, QRect anchor, int screenWidth);
}
