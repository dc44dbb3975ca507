#pragma once

#include <memory>
#include <string>

// Announces a service of this machine on the local network (DNS-SD over mDNS), so browsers and
// file managers can find it. On Linux the Avahi daemon does the announcing; without one the
// announcement is quietly left out. Tests install a fake with setShared() and never announce.
class ServicePublisher {
public:
    virtual ~ServicePublisher() = default;

    // The instance in use: the Avahi one unless another was installed.
    static ServicePublisher &shared();
    static void setShared(std::unique_ptr<ServicePublisher> publisher);

    // Announces type ("_http._tcp") on port, replacing an earlier announcement. Never fails.
    virtual void publish(const std::string &type, int port) = 0;
    // Withdraws the announcement, if any.
    virtual void unpublish() = 0;
};
