#include "platform/services/ServicePublisher.h"

#include "platform/services/AvahiServicePublisher.h"

namespace {
std::unique_ptr<ServicePublisher> &instance()
{
    static std::unique_ptr<ServicePublisher> publisher;
    return publisher;
}
} // namespace

ServicePublisher &ServicePublisher::shared()
{
    auto &publisher = instance();
    if (!publisher)
        publisher = std::make_unique<AvahiServicePublisher>();
    return *publisher;
}

void ServicePublisher::setShared(std::unique_ptr<ServicePublisher> publisher)
{
    instance() = std::move(publisher);
}
