/*
 * One UrlOpener kept by SharedService: shared() makes the xdg-open one on first use, setShared()
 * replaces it.
 */
#include "platform/services/UrlOpener.h"

#include "platform/services/SharedService.h"
#include "platform/services/XdgUrlOpener.h"

UrlOpener &UrlOpener::shared()
{
    return SharedService<UrlOpener>::get<XdgUrlOpener>();
}

void UrlOpener::setShared(std::unique_ptr<UrlOpener> opener)
{
    SharedService<UrlOpener>::set(std::move(opener));
}
