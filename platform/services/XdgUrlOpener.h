#pragma once

#include "platform/services/UrlOpener.h"

// Opens addresses and files with the desktop's `xdg-open`, started with an argument list in a
// session of its own and the user's file-creation mask, and heard of when it ends: it exits 3
// when the desktop has no way to open the address and 4 when the way it chose failed.
class XdgUrlOpener : public UrlOpener {
public:
    bool openURL(const std::string &url, QObject *context = nullptr, std::function<void()> failed = {}) override;
};
