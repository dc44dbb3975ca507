#pragma once

#include "platform/services/ServicePublisher.h"

#include <mutex>
#include <optional>
#include <string>
#include <utility>

// Notes what would be announced instead of announcing it: tests never send multicast.
class FakeServicePublisher : public ServicePublisher {
public:
    // Installs a fake as the shared instance and answers it.
    static FakeServicePublisher &install();

    void publish(const std::string &type, int port) override;
    void unpublish() override;
    // The type and port announced now, none when nothing is.
    std::optional<std::pair<std::string, int>> published() const;

private:
    mutable std::mutex mutex_;
    std::optional<std::pair<std::string, int>> published_;
};
