#pragma once

namespace ui {

// The index an action sheet or an alert reports when it closes without a choice: closed by the
// app (a rotation, a question that no longer applies), or by Escape where it has no cancel
// button. It matches no button.
inline constexpr int closedWithoutChoice = 100000;

} // namespace ui
