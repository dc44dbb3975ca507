/*
 * Hands out the shared Mailer through SharedService: an XdgMailer by default, or whichever one
 * setShared() installed.
 */
#include "platform/services/Mailer.h"

#include "platform/services/SharedService.h"
#include "platform/services/XdgMailer.h"

Mailer &Mailer::shared()
{
    return SharedService<Mailer>::get<XdgMailer>();
}

void Mailer::setShared(std::unique_ptr<Mailer> mailer)
{
    SharedService<Mailer>::set(std::move(mailer));
}
