#include "files/PanelPopover.h"

#include "common/Helper.h"
#include "platform/ui/Popover.h"
#include "platform/ui/View.h"

namespace panelpopover {

Popover *present(QWidget *panelView, QWidget *screenView, QRect anchor)
{
    const bool smallest = Helper::shared().deviceType() == 0;
    const int width = screenView->width();
    ui::setFrame(panelView, 0, 0, width - 20, smallest ? 294 : 368);
    auto *popover = new Popover(panelView);
    popover->setPopoverContentSize(QSize(width, smallest ? 334 : 408));
    popover->presentFromRect(anchor, screenView);
    return popover;
}

} // namespace panelpopover
