#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

// The app's texts by key. Tables live in resources/strings/<language>.json, a flat JSON object
// from key to text; English is complete, other languages may leave keys out. A key missing
// from the current language falls back to English, then to the key itself.
class LocalizedStrings {
public:
    static std::string text(const std::string &key);
    // Whether the current language or English has a text for the key.
    static bool has(const std::string &key);
    // The text with its "%@" placeholders filled in order.
    static std::string format(const std::string &key, std::initializer_list<std::string_view> args);
    // The language in use: the first of $VOICEREC_LANGUAGE, $LC_ALL, $LC_MESSAGES, $LANG
    // reduced to its language code ("de_DE.UTF-8" → "de"), "en" when none is set.
    static std::string language();
    // Told every key looked up that English lacks (its text is then the key itself): the tests
    // fail on it. Set before the first lookup; it is called on the thread that looked up.
    static void setMissingKeyObserver(std::function<void(const std::string &key)> observer);
};

// Short form used throughout the screens.
inline std::string localized(const std::string &key)
{
    return LocalizedStrings::text(key);
}
