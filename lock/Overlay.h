#pragma once

#include <QSizeF>
#include <QWidget>
#include <initializer_list>
#include <optional>

// The passcode screens are overlays laid over the root view, which lay themselves out from its
// bounds.
namespace overlay {

// Gives the overlay and its full-size subviews the bounds of the overlay's superview (the root
// view); answers that size, or none while the overlay is not in a superview.
std::optional<QSizeF> fillSuperview(QWidget *overlay, std::initializer_list<QWidget *> fullSize);
// The top of the 320 x 480 block that the portrait layouts centre on a view of this height.
double blockTop(double height);

} // namespace overlay
