#pragma once

#include <QString>

class Button;
class QWidget;

// The 30-point header of the edit panels and the folder picker: the whole header is one button
// (tag: the section) in the group header colour, with a bold title at the left, an action text
// at the right (the panels' "OK", the picker's "+") in the tint colour, and a line at its foot.
namespace panelheader {

constexpr int height = 30;

// rightX and rightWidth place the action text; it is right aligned when alignRight is set.
Button *make(QWidget *parent, int width, int section, const QString &title, const QString &action, int rightX,
             int rightWidth, bool alignRight, int actionPixelSize);

} // namespace panelheader
