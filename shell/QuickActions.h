#pragma once

#include "platform/ui/ApplicationDelegate.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

class RemoteCommands;

// The four quick actions "one" to "four": record with another app's audio playing on, record
// only while speaking, record with the gain boost, open the scheduled recording. On a desktop
// they are the actions of the app's desktop entry (resources/voicerec.desktop), which runs
// "voicerec --quick-action TYPE"; a running app receives them through SingleInstance.
class QuickActions {
public:
    // The items in their order, with localized titles and template icons.
    static std::vector<ShortcutItem> items();
    // The types in their order.
    static constexpr std::array<const char *, 4> types{"one", "two", "three", "four"};
    // Whether the type is one of the four (inline: the command line's check needs no screen).
    static bool isType(const std::string &type) { return std::find(types.begin(), types.end(), type) != types.end(); }
    // Calls the pages' entry for the type; another type calls nothing (false).
    static bool perform(RemoteCommands &pages, const std::string &type);
};
