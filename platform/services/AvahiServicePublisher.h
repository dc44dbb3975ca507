#pragma once

#include "platform/services/ServicePublisher.h"

struct AvahiClient;
struct AvahiEntryGroup;
struct AvahiThreadedPoll;

// Announces through the Avahi daemon, with a client on Avahi's own poll thread. The service
// is named after the machine's host name. A missing or failing daemon is logged and ignored.
class AvahiServicePublisher : public ServicePublisher {
public:
    AvahiServicePublisher() = default;
    ~AvahiServicePublisher() override;

    void publish(const std::string &type, int port) override;
    void unpublish() override;

private:
    static void clientChanged(AvahiClient *client, int state, void *self);
    // On the poll thread: (re)creates the entry group with the service.
    void addService(AvahiClient *client);

    AvahiThreadedPoll *poll_ = nullptr;
    AvahiClient *client_ = nullptr;
    AvahiEntryGroup *group_ = nullptr;
    std::string type_;
    int port_ = 0;
};
