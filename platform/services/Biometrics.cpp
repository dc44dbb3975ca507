#include "platform/services/Biometrics.h"

namespace {

class NoBiometrics : public Biometrics {
public:
    bool canEvaluate() override { return false; }
    void evaluate(const std::string &, std::function<void(bool)> reply) override { reply(false); }
};

std::unique_ptr<Biometrics> &instance()
{
    static std::unique_ptr<Biometrics> biometrics;
    return biometrics;
}

} // namespace

Biometrics &Biometrics::shared()
{
    auto &biometrics = instance();
    if (!biometrics)
        biometrics = std::make_unique<NoBiometrics>();
    return *biometrics;
}

void Biometrics::setShared(std::unique_ptr<Biometrics> biometrics)
{
    instance() = std::move(biometrics);
}
