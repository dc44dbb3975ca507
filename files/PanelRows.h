#pragma once

#include <QString>

class Label;
class QWidget;

// The text of a panel row: the record's or folder's name in bold, 16 points on the pad and 12
// elsewhere.
namespace panelrows {
Label *nameLabel(QWidget *parent, const QString &name);
}
