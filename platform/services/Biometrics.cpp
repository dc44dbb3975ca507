/*
 * Hands out the Biometrics held by SharedService, which is NoBiometrics unless setShared installed
 * another. NoBiometrics can never evaluate and answers every request at once with failure.
 */
#include "platform/services/Biometrics.h"

#include "platform/services/SharedService.h"

namespace {

class NoBiometrics : public Biometrics {
public:
    bool canEvaluate() override { return false; }
    void evaluate(const std::string &, std::function<void(bool)> reply) override { reply(false); }
};

} // namespace

Biometrics &Biometrics::shared()
{
    return SharedService<Biometrics>::get<NoBiometrics>();
}

void Biometrics::setShared(std::unique_ptr<Biometrics> biometrics)
{
    SharedService<Biometrics>::set(std::move(biometrics));
}
