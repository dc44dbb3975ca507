#include "platform/services/Mailer.h"

#include "platform/services/XdgMailer.h"

namespace {
std::unique_ptr<Mailer> &instance()
{
    static std::unique_ptr<Mailer> mailer;
    return mailer;
}
} // namespace

Mailer &Mailer::shared()
{
    auto &mailer = instance();
    if (!mailer)
        mailer = std::make_unique<XdgMailer>();
    return *mailer;
}

void Mailer::setShared(std::unique_ptr<Mailer> mailer)
{
    instance() = std::move(mailer);
}
