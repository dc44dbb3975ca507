#pragma once

#include <QCoreApplication>

#include <memory>
#include <utility>

// The one instance of a platform service behind its shared() and setShared(): made on first use
// as the Default implementation unless another was installed (tests install fakes this way).
// Only the service's own source file uses it, so each service keeps one instance. Main thread.
//
// The instance goes with the application, while Qt's threads still run: a service's bus or
// other Qt objects released at the end of the process, after Qt's D-Bus thread had ended, made
// the main thread wait forever for that thread (or crash).
template <typename Service>
class SharedService {
public:
    template <typename Default>
    static Service &get()
    {
        if (!instance())
            set(std::make_unique<Default>());
        return *instance();
    }

    static void set(std::unique_ptr<Service> service)
    {
        instance() = std::move(service);
        if (instance())
            releaseWithTheApplication();
    }

    // The instance in use, none while none was made or installed.
    static Service *installed() { return instance().get(); }

private:
    static std::unique_ptr<Service> &instance()
    {
        static std::unique_ptr<Service> service;
        return service;
    }

    static void release() { instance().reset(); }

    // Registered anew for each instance installed: the application's routines run newest first,
    // so the release runs before the routines of whatever the instance started (the bus's).
    static void releaseWithTheApplication()
    {
        qRemovePostRoutine(&SharedService::release);
        qAddPostRoutine(&SharedService::release);
    }
};
