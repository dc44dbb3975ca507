#include "platform/services/IdleInhibitor.h"

#include "platform/services/ScreenSaverInhibitor.h"

namespace {
std::unique_ptr<IdleInhibitor> &instance()
{
    static std::unique_ptr<IdleInhibitor> inhibitor;
    return inhibitor;
}
} // namespace

IdleInhibitor &IdleInhibitor::shared()
{
    auto &inhibitor = instance();
    if (!inhibitor)
        inhibitor = std::make_unique<ScreenSaverInhibitor>();
    return *inhibitor;
}

void IdleInhibitor::setShared(std::unique_ptr<IdleInhibitor> inhibitor)
{
    instance() = std::move(inhibitor);
}
