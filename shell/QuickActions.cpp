#include "shell/QuickActions.h"

#include "platform/core/LocalizedStrings.h"
#include "shell/RootViewController.h"

#include <array>

namespace {

struct Action {
    const char *type;
    const char *titleKey;
    const char *icon;
    void (RootViewController::*entry)();
};

constexpr std::array<Action, 4> actions{{
    {"one", "RecordWithNowPlaying", "ShortApp.png", &RootViewController::recordWithNowPlaying},
    {"two", "RecordOnlyWhenSpeaking", "ShortSmart.png", &RootViewController::recordOnlyWhenSpeaking},
    {"three", "IncreaseVolumeForRecording", "ShortGain.png", &RootViewController::recordWithIncreaseVolume},
    {"four", "RecordAtScheduledTime", "ShortTiming.png", &RootViewController::recordAtScheduledTime},
}};

} // namespace

std::vector<ShortcutItem> QuickActions::items()
{
    std::vector<ShortcutItem> items;
    for (const auto &action : actions)
        items.push_back({action.type, localized(action.titleKey), action.icon});
    return items;
}

bool QuickActions::perform(RootViewController &root, const std::string &type)
{
    for (const auto &action : actions) {
        if (type == action.type) {
            (root.*action.entry)();
            return true;
        }
    }
    return false;
}
