#pragma once

#include "platform/services/Biometrics.h"

#include <functional>
#include <string>
#include <vector>

// A biometric reader a test drives: available or not, it keeps each request until the test
// answers it, and answers from a thread of its own (joined before answer() returns), as a
// real reader's service would.
class FakeBiometrics : public Biometrics {
public:
    explicit FakeBiometrics(bool available = true) : available_(available) {}

    bool canEvaluate() override { return available_; }
    void evaluate(const std::string &reason, std::function<void(bool)> reply) override;

    // Requests made so far, and the reasons they gave.
    int requests() const { return int(reasons_.size()); }
    const std::vector<std::string> &reasons() const { return reasons_; }
    // Answers every waiting request on another thread.
    void answer(bool success);

private:
    bool available_;
    std::vector<std::string> reasons_;
    std::vector<std::function<void(bool)>> waiting_;
};
