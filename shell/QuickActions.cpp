#include "shell/QuickActions.h"

#include "pages/RecordPage.h"
#include "pages/RemoteCommands.h"
#include "platform/core/LocalizedStrings.h"

#include <algorithm>
#include <array>

namespace {

struct Action {
    const char *type;
    const char *titleKey;
    const char *icon;
    void (RecordPage::*entry)();
};

constexpr std::array<Action, 4> actions{{
    {"one", "RecordWithNowPlaying", "ShortApp.png", &RecordPage::recordWithNowPlaying},
    {"two", "RecordOnlyWhenSpeaking", "ShortSmart.png", &RecordPage::recordOnlyWhenSpeaking},
    {"three", "IncreaseVolumeForRecording", "ShortGain.png", &RecordPage::recordWithIncreaseVolume},
    {"four", "RecordAtScheduledTime", "ShortTiming.png", &RecordPage::recordAtScheduledTime},
}};

} // namespace

std::vector<ShortcutItem> QuickActions::items()
{
    std::vector<ShortcutItem> items;
    for (const auto &action : actions)
        items.push_back({action.type, localized(action.titleKey), action.icon});
    return items;
}

bool QuickActions::isType(const std::string &type)
{
    return std::any_of(actions.begin(), actions.end(), [&](const Action &action) { return type == action.type; });
}

bool QuickActions::perform(RemoteCommands &pages, const std::string &type)
{
    for (const auto &action : actions) {
        if (type == action.type) {
            (pages.recordPage().*action.entry)();
            return true;
        }
    }
    return false;
}
