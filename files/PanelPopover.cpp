/*
 * Sizes the panel to the screen width minus 20 and makes the popover 40 taller than it, with the
 * smaller heights when deviceType() is 0, then presents it from anchor in host.
 */
#include "files/PanelPopover.h"

#include "common/Helper.h"
#include "platform/ui/Popover.h"
#include "platform/ui/View.h"

namespace panelpopover {

Popover *present(QWidget *panelView, QWidget *host, QRect anchor, int screenWidth)
{
    const bool smallest = Helper::shared().deviceType() == 0;
    ui::setFrame(panelView, 0, 0, screenWidth - 20, smallest ? 294 : 368);
    auto *popover = new Popover(panelView);
    popover->setPopoverContentSize(QSize(screenWidth, smallest ? 334 : 408));
    popover->presentFromRect(anchor, host);
    return popover;
}

} // namespace panelpopover
