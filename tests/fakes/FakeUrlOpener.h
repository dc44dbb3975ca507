#pragma once

#include "platform/services/UrlOpener.h"

#include <string>
#include <vector>

// Notes every address it is asked to open, and answers `succeeds`.
class FakeUrlOpener : public UrlOpener {
public:
    // Installs a fresh fake as the shared instance and answers it.
    static FakeUrlOpener &install();

    bool openURL(const std::string &url, QObject * = nullptr, std::function<void()> = {}) override
    {
        opened.push_back(url);
        return succeeds;
    }

    std::vector<std::string> opened;
    bool succeeds = true;
};
