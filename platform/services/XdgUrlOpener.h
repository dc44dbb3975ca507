#pragma once

#include "platform/services/UrlOpener.h"

// Opens addresses and files with the desktop's `xdg-open`, started detached with an argument list.
class XdgUrlOpener : public UrlOpener {
public:
    bool openURL(const std::string &url) override;
};
