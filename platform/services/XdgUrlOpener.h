#pragma once

#include "platform/services/UrlOpener.h"

// Opens addresses and files with the desktop's `xdg-open`, started detached with an argument list.
class XdgUrlOpener : public UrlOpener {
public:
    bool openURL(const std::string &url) override;
    // Asks `xdg-mime` for the default application of the file's type (found by its name and
    // contents), without waiting for it.
    void askForApplication(const std::string &path, QObject *context, std::function<void(bool)> answer) override;
};
