#pragma once

#include "platform/services/UrlOpener.h"

#include <string>
#include <vector>

// Notes every address it is asked to open, and answers `succeeds`; every file type has an
// application while `hasApplication` is set.
class FakeUrlOpener : public UrlOpener {
public:
    // Installs a fresh fake as the shared instance and answers it.
    static FakeUrlOpener &install();

    bool openURL(const std::string &url) override
    {
        opened.push_back(url);
        return succeeds;
    }

    void askForApplication(const std::string &, QObject *, std::function<void(bool)> answer) override
    {
        answer(hasApplication);
    }

    std::vector<std::string> opened;
    bool succeeds = true;
    bool hasApplication = true;
};
