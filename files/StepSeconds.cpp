/*
 * Reads, stores and steps the skip interval kept in the user defaults. read and store both pass
 * through clamped, while next wraps within 1 to 20 without clamping its input.
 */
#include "files/StepSeconds.h"

#include "platform/core/SettingsKeys.h"
#include "platform/core/UserDefaults.h"

#include <algorithm>

namespace {
int clamped(int64_t seconds)
{
    // Examples: 0 or -3 gives 5, 7 stays 7, 45 gives 20.
    return seconds <= 0 ? 5 : int(std::min<int64_t>(seconds, 20));
}
} // namespace

int StepSeconds::read()
{
    return clamped(UserDefaults::shared().integerForKey(SettingsKeys::StepSeconds));
}

void StepSeconds::store(int seconds)
{
    auto &defaults = UserDefaults::shared();
    defaults.setInteger(SettingsKeys::StepSeconds, clamped(seconds));
    defaults.synchronize();
}

int StepSeconds::next(int seconds, bool up)
{
    if (up)
        return seconds >= 20 ? 1 : seconds + 1;
    return seconds <= 1 ? 20 : seconds - 1;
}
