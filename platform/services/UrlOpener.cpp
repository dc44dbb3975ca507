#include "platform/services/UrlOpener.h"

#include "platform/services/XdgUrlOpener.h"

namespace {
std::unique_ptr<UrlOpener> &instance()
{
    static std::unique_ptr<UrlOpener> opener;
    return opener;
}
} // namespace

UrlOpener &UrlOpener::shared()
{
    auto &opener = instance();
    if (!opener)
        opener = std::make_unique<XdgUrlOpener>();
    return *opener;
}

void UrlOpener::setShared(std::unique_ptr<UrlOpener> opener)
{
    instance() = std::move(opener);
}
