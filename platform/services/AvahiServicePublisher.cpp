/*
 * Publishes one service through the Avahi daemon. publish() first undoes any earlier publication,
 * then creates a threaded poll and a client and starts the poll thread. The client's state
 * callback adds the service whenever the client reaches the running state. unpublish() stops that
 * thread before freeing anything, so no callback runs on freed objects, and the destructor calls
 * it.
 */
#include "platform/services/AvahiServicePublisher.h"

#include "platform/core/Log.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/error.h>
#include <avahi-common/thread-watch.h>

AvahiServicePublisher::~AvahiServicePublisher()
{
    unpublish();
}

void AvahiServicePublisher::publish(const std::string &type, int port)
{
    unpublish();
    type_ = type;
    port_ = port;
    poll_ = avahi_threaded_poll_new();
    // Without a poll, nothing is published and nothing is logged.
    if (!poll_)
        return;
    int error = 0;
    // The callback runs inside avahi_client_new (the poll thread not started yet) and later on
    // the poll thread, which unpublish() stops before anything is freed.
    client_ = avahi_client_new(avahi_threaded_poll_get(poll_), AvahiClientFlags(0),
                               [](AvahiClient *client, AvahiClientState state, void *self) {
                                   clientChanged(client, state, self);
                               },
                               this, &error);
    if (!client_) {
        Log::write("Service not published: %@", {avahi_strerror(error)});
        avahi_threaded_poll_free(poll_);
        poll_ = nullptr;
        return;
    }
    avahi_threaded_poll_start(poll_);
}

void AvahiServicePublisher::unpublish()
{
    if (!poll_)
        return;
    avahi_threaded_poll_stop(poll_);
    // Freeing the client frees its entry group too.
    avahi_client_free(client_);
    avahi_threaded_poll_free(poll_);
    poll_ = nullptr;
    client_ = nullptr;
    // Only forgotten here: it was freed along with the client.
    group_ = nullptr;
}

void AvahiServicePublisher::clientChanged(AvahiClient *client, int state, void *self)
{
    // Other states, such as a failing or restarting daemon, are ignored until the client is
    // running again.
    if (state == AVAHI_CLIENT_S_RUNNING)
        static_cast<AvahiServicePublisher *>(self)->addService(client);
}

// Uses the client it is given, not client_, because the first call can come from inside
// avahi_client_new, before client_ is assigned.
void AvahiServicePublisher::addService(AvahiClient *client)
{
    if (!group_)
        group_ = avahi_entry_group_new(client, nullptr, nullptr);
    if (!group_)
        return;
    // Clears the entry added on an earlier running state, so adding again does not collide with
    // it.
    avahi_entry_group_reset(group_);
    // Announces on every interface, over IPv4 only, named after the host, with type_ and port_ as
    // set by publish.
    const int result = avahi_entry_group_add_service(group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, AvahiPublishFlags(0),
                                                     avahi_client_get_host_name(client), type_.c_str(), nullptr,
                                                     nullptr, uint16_t(port_), nullptr);
    if (result < 0 || avahi_entry_group_commit(group_) < 0)
        Log::write("Service not published: %@", {avahi_strerror(avahi_client_errno(client))});
}
