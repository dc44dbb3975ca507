/*
 * Keeps only the latest announcement: publish overwrites the type and port, unpublish clears them,
 * and published() copies them out, each under one mutex so calls from different threads stay
 * ordered.
 */
#include "tests/fakes/FakeServicePublisher.h"

FakeServicePublisher &FakeServicePublisher::install()
{
    auto fake = std::make_unique<FakeServicePublisher>();
    FakeServicePublisher &installed = *fake;
    ServicePublisher::setShared(std::move(fake));
    return installed;
}

void FakeServicePublisher::publish(const std::string &type, int port)
{
    std::lock_guard lock(mutex_);
    published_ = std::make_pair(type, port);
}

void FakeServicePublisher::unpublish()
{
    std::lock_guard lock(mutex_);
    published_.reset();
}

std::optional<std::pair<std::string, int>> FakeServicePublisher::published() const
{
    std::lock_guard lock(mutex_);
    return published_;
}
