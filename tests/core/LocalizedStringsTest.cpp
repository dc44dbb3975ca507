#include "platform/core/LocalizedStrings.h"

#include <gtest/gtest.h>

// Texts naming the phone platform's services show the desktop's stand-ins; the keys stay.
TEST(LocalizedStrings, ThePhonePlatformsServicesShowTheDesktopsNames)
{
    const std::pair<const char *, const char *> texts[] = {{"iCloud Drive", "Files"}, {"iTunes", "Music"}};
    for (const auto &[key, text] : texts)
        EXPECT_EQ(localized(key), text) << key;
}
