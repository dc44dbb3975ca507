/*
 * Makes the bold, left-aligned black name label of a panel row: 16 pixels when deviceType() is 2
 * and 12 otherwise, taking no touches.
 */
#include "files/PanelRows.h"

#include "common/Helper.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace panelrows {

Label *nameLabel(QWidget *parent, const QString &name)
{
    auto *label = new Label(parent);
    QFont font;
    font.setBold(true);
    font.setPixelSize(Helper::shared().deviceType() == 2 ? 16 : 12);
    label->setFont(font);
    label->setTextColor(Qt::black);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setText(name);
    ui::setTouchesEnabled(label, false);
    return label;
}

} // namespace panelrows
