#pragma once

#include <functional>
#include <memory>
#include <string>

class QObject;

// Hands an address or a file to the desktop's preferred application: a web page to the browser,
// a recording to whatever opens its type. On Linux this is `xdg-open` started with the address as
// its one argument (never through a shell), so no text in the address can run anything. Tests
// install a fake with setShared(). Main thread.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;

    // The instance in use: the xdg-open one unless another was installed.
    static UrlOpener &shared();
    static void setShared(std::unique_ptr<UrlOpener> opener);

    // Asks the desktop to open the address or file path; false when there is no opener to ask.
    // It does not wait for the application: when the desktop answers later that nothing could
    // open it (no application for its type, or the opener did not start), `failed` runs on the
    // main thread, unless context has gone by then.
    virtual bool openURL(const std::string &url, QObject *context = nullptr, std::function<void()> failed = {}) = 0;
};
