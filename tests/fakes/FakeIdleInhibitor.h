#pragma once

#include "platform/services/IdleInhibitor.h"

// Keeps the state a screen asked for, without a desktop.
class FakeIdleInhibitor : public IdleInhibitor {
public:
    // Installs a fake as the shared instance and answers it.
    static FakeIdleInhibitor &install();

    void setInhibited(bool inhibited) override { inhibited_ = inhibited; }
    bool isInhibited() const override { return inhibited_; }

private:
    bool inhibited_ = false;
};
