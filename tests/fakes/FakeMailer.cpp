#include "tests/fakes/FakeMailer.h"

// Moves a new fake into Mailer's shared slot and returns it.
FakeMailer &FakeMailer::install()
{
    auto fake = std::make_unique<FakeMailer>();
    FakeMailer &installed = *fake;
    Mailer::setShared(std::move(fake));
    return installed;
}
