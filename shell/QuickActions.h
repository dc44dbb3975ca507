#pragma once

#include "platform/ui/ApplicationDelegate.h"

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
    // Whether the type is one of the four.
    static bool isType(const std::string &type);
    // Calls the pages' entry for the type; another type calls nothing (false).
    static bool perform(RemoteCommands &pages, const std::string &type);
};
