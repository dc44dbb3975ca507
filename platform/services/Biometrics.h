#pragma once

#include <functional>
#include <memory>
#include <string>

// The owner check by a biometric reader (a fingerprint). This desktop build has no backend:
// the shared instance is unavailable, so the screens show no biometric button and make no
// request. Tests install a fake with setShared().
class Biometrics {
public:
    virtual ~Biometrics() = default;

    // The instance in use: the unavailable one unless another was installed. Main thread.
    static Biometrics &shared();
    static void setShared(std::unique_ptr<Biometrics> biometrics);

    // Whether a check can be made now (a reader is present and enrolled).
    virtual bool canEvaluate() = 0;
    // Asks the owner for the check, giving the reason. The reply (success or not) comes once,
    // on a thread of the backend's choosing; it should do nothing there but hand over to the
    // main thread.
    virtual void evaluate(const std::string &reason, std::function<void(bool success)> reply) = 0;
};
