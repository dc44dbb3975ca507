/*
 * Routes the publisher's shared() and setShared() through SharedService, which makes an Avahi
 * publisher on first use unless another was installed.
 */
#include "platform/services/ServicePublisher.h"

#include "platform/services/AvahiServicePublisher.h"
#include "platform/services/SharedService.h"

ServicePublisher &ServicePublisher::shared()
{
    return SharedService<ServicePublisher>::get<AvahiServicePublisher>();
}

void ServicePublisher::setShared(std::unique_ptr<ServicePublisher> publisher)
{
    SharedService<ServicePublisher>::set(std::move(publisher));
}
