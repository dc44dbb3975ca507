/*
 * Maps each quick action type to a title key, an icon and a RecordPage member function by position
 * in a table that follows QuickActions::types. items builds the shortcut list from that table, and
 * perform sends a type to the matching record page entry.
 */
#include "shell/QuickActions.h"

#include "pages/RecordPage.h"
#include "pages/RemoteCommands.h"
#include "platform/core/LocalizedStrings.h"

#include <array>

namespace {

// In the order of QuickActions::types.
struct Action {
    const char *titleKey;
    const char *icon;
    void (RecordPage::*entry)();
};

// Row i belongs to types[i], so the rows must stay in the same order as types.
constexpr std::array<Action, QuickActions::types.size()> actions{{
    {"RecordWithNowPlaying", "ShortApp.png", &RecordPage::recordWithNowPlaying},
    {"RecordOnlyWhenSpeaking", "ShortSmart.png", &RecordPage::recordOnlyWhenSpeaking},
    {"IncreaseVolumeForRecording", "ShortGain.png", &RecordPage::recordWithIncreaseVolume},
    {"RecordAtScheduledTime", "ShortTiming.png", &RecordPage::recordAtScheduledTime},
}};

} // namespace

std::vector<ShortcutItem> QuickActions::items()
{
    std::vector<ShortcutItem> items;
    for (size_t i = 0; i < actions.size(); ++i)
        items.push_back({types[i], localized(actions[i].titleKey), actions[i].icon});
    return items;
}

bool QuickActions::perform(RemoteCommands &pages, const std::string &type)
{
    for (size_t i = 0; i < actions.size(); ++i) {
        if (type == types[i]) {
            (pages.recordPage().*actions[i].entry)();
            return true;
        }
    }
    return false;
}
