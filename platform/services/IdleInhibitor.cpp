/*
 * Hands out the shared IdleInhibitor through SharedService: a ScreenSaverInhibitor by default, or
 * whichever one setShared() installed.
 */
#include "platform/services/IdleInhibitor.h"

#include "platform/services/ScreenSaverInhibitor.h"
#include "platform/services/SharedService.h"

IdleInhibitor &IdleInhibitor::shared()
{
    return SharedService<IdleInhibitor>::get<ScreenSaverInhibitor>();
}

void IdleInhibitor::setShared(std::unique_ptr<IdleInhibitor> inhibitor)
{
    SharedService<IdleInhibitor>::set(std::move(inhibitor));
}
