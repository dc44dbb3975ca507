/*
 * Tests the shared Helper's formatting, file-name and device utilities, together with
 * TimeFormatter, against ICU locales, the directories from Paths, the selected DeviceProfile and
 * the real file system. Time text is checked twice: against fixed expected texts for a few
 * locales, and against the formatter's own ICU path over many locales and times. That second check
 * keeps both ways of producing the text equal. The profile test selects the default profile again
 * when it ends, since the device-facts test expects it.
 */
#include "common/Helper.h"
#include "common/TimeFormatter.h"
#include "platform/core/DeviceProfile.h"
#include "platform/core/FileOps.h"
#include "platform/core/Paths.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <sys/statvfs.h>
#include <unistd.h>

TEST(Helper, DisplayTimeInEachLocale)
{
    struct Case {
        const char *locale;
        double seconds;
        const char *text;
    };
    // Under an hour the text is minutes, seconds and hundredths, cut rather than rounded (3599.999
    // gives 59:59.99) and shown without a sign. From an hour on the hundredths go and hours run
    // past 24, so 90061 s is 25:01:01. de_DE puts a comma before the hundredths, and ja_JP leaves
    // hours under ten unpadded.
    const Case cases[] = {
        {"en_US", 75.5, "01:15.50"},
        {"en_US", -75.5, "01:15.50"},
        {"en_US", 3599.999, "59:59.99"},
        {"en_US", 3600, "01:00:00"},
        {"en_US", 86399, "23:59:59"},
        {"en_US", 86400, "24:00:00"},
        {"en_US", 90061, "25:01:01"},
        {"de_DE", 75.5, "01:15,50"},
        {"de_DE", 3600, "01:00:00"},
        {"de_DE", 90061, "25:01:01"},
        {"ja_JP", 75.5, "01:15.50"},
        {"ja_JP", 3600, "1:00:00"},
        {"ja_JP", 86400, "24:00:00"},
        {"ja_JP", 360000 + 61, "100:01:01"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.seconds));
        EXPECT_EQ(TimeFormatter(icu::Locale(c.locale)).format(c.seconds), c.text);
    }
}

TEST(Helper, DisplayTimeGivesIcuTextsAcrossBoundariesAndLocales)
{
    // Locales with their own digits, right-to-left marks, unpadded or 12-hour hours, other separators.
    const char *locales[] = {"en_US", "en_GB", "de_DE", "fr_FR", "fr_CA", "it_IT", "es_ES", "pt_BR",
                             "ru_RU", "pl_PL", "fi_FI", "da_DK", "nb_NO", "sv_SE", "tr_TR", "ja_JP",
                             "zh_CN", "zh_TW", "ko_KR", "th_TH", "hi_IN", "mr_IN", "bn_BD", "ne_NP",
                             "my_MM", "ar_EG", "ar_SA", "fa_IR", "ur_PK", "ps_AF", "he_IL", "sq_AL"};
    std::vector<double> times;
    // Each side of every place a field rolls over or widens, in steps under a hundredth.
    for (double edge : {0.0, 1.0, 10.0, 60.0, 600.0, 3600.0, 36000.0, 43200.0, 46800.0, 86400.0}) {
        // This runs from 0.02 below each edge to about 0.02 above in steps of 0.003, about
        // fourteen times per edge; at edge 0 the negative times test the sign as well.
        for (double step = -0.02; step <= 0.02; step += 0.003)
            times.push_back(edge + step);
    }
    // And a sweep over the day at a step that meets every digit in every field.
    for (double t = 0; t < 90000; t += 7.013)
        times.push_back(t);
    for (const char *locale : locales) {
        const TimeFormatter formatter{icu::Locale(locale)};
        for (double t : times) {
            // ASSERT stops the test at the first locale and time that differ, instead of reporting
            // thousands of failures.
            ASSERT_EQ(formatter.format(t), formatter.formatWithIcu(t)) << locale << " " << t;
        }
    }
}

TEST(Helper, ValidFileName)
{
    Helper &helper = Helper::shared();
    // Slashes and backslashes become dashes and the colon becomes an underscore; letters beyond
    // ASCII, commas and dots stay as they are.
    EXPECT_EQ(helper.validFileName("a/b\\c:d"), "a-b-c_d");
    EXPECT_EQ(helper.validFileName("Café, 12.5 notes"), "Café, 12.5 notes");
    EXPECT_EQ(helper.validFileName(std::string(300, 'x')).size(), 255u);
    // The 255-byte limit cuts the name before the extension: 251 + 4 bytes.
    EXPECT_EQ(helper.validFileName(std::string(300, 'x') + ".m4a"), std::string(251, 'x') + ".m4a");

    // 100 three-byte characters are 300 bytes: the cut keeps 85 whole ones (255 bytes).
    std::string wide;
    for (int i = 0; i < 100; ++i)
        wide += "録";
    const std::string cut = helper.validFileName(wide);
    EXPECT_EQ(cut.size(), 255u);
    EXPECT_EQ(cut, wide.substr(0, 255));
    // A four-byte character straddling the limit is dropped whole.
    const std::string emoji = std::string(253, 'a') + "\xF0\x9F\x8E\xA4";
    // 253 + 4 = 257 bytes is past 255, so the name keeps only the 253 letters rather than part of
    // the character.
    EXPECT_EQ(helper.validFileName(emoji), std::string(253, 'a'));
}

TEST(Helper, UrlEncoding)
{
    Helper &helper = Helper::shared();
    EXPECT_EQ(helper.urlEncoding("a b"), "a%20b");
    EXPECT_EQ(helper.urlEncoding("é"), "%C3%A9");
    // Even these characters are encoded: only letters and digits, as in Rec1, pass unchanged, and
    // é becomes its two UTF-8 bytes.
    EXPECT_EQ(helper.urlEncoding("-._~"), "%2D%2E%5F%7E");
    EXPECT_EQ(helper.urlEncoding("Rec1"), "Rec1");
    EXPECT_EQ(helper.urlEncoding(""), "");
}

TEST(Helper, DisplaySize)
{
    Helper &helper = Helper::shared();
    EXPECT_EQ(helper.displaySize(0), "Zero KB");
    EXPECT_EQ(helper.displaySize(999), "999 bytes");
    // Units are decimal: 12,400 / 1000 is 12.4, shown as 12 KB; 1,234,567 / 10^6 gives 1.2 MB, and
    // 3,456,000,000 / 10^9 gives 3.46 GB. Sizes under 1000 are shown as bytes, and zero is shown
    // as text.
    EXPECT_EQ(helper.displaySize(12'400), "12 KB");
    EXPECT_EQ(helper.displaySize(1'234'567), "1.2 MB");
    EXPECT_EQ(helper.displaySize(3'456'000'000), "3.46 GB");
}

TEST(Helper, FileNameDateHasNoNarrowSpaces)
{
    const std::string name = Helper::shared().fileNameDate(1765731895); // 2025-12-14 17:04:55 UTC
    // The three-byte sequence from the test's name must not appear, while the year must.
    EXPECT_EQ(name.find("\xE2\x80\xAF"), std::string::npos) << name;
    EXPECT_NE(name.find("2025"), std::string::npos) << name;
}

TEST(Helper, ClearTempFilesTouchesNothingOutsideItsDirectory)
{
    test::TempDir outside;
    test::writeFile(outside.file("keep.mp3"), "keep");
    const std::string tmp = Paths::temporary();
    test::writeFile(Paths::join(tmp, "temp.mp3"), "x");
    FileOps::createDirectories(Paths::join(tmp, "nested/deeper"));
    // This link inside the temporary directory points outside it, so clearing must remove the link
    // and not what it points to.
    ASSERT_EQ(::symlink(outside.path().c_str(), Paths::join(tmp, "link").c_str()), 0);

    Helper::shared().clearTempFiles();
    // Files, nested directories and the link are all gone, while the temporary directory itself
    // remains.
    EXPECT_TRUE(FileOps::listDirectory(tmp).empty());
    EXPECT_TRUE(FileOps::isDirectory(tmp));
    EXPECT_EQ(FileOps::readFile(outside.file("keep.mp3")), "keep");
    Helper::shared().clearTempFiles(); // an empty directory: nothing to do
}

TEST(Helper, DeviceTypeOfEveryProfileAndPadOnlyForThePad)
{
    const struct {
        const char *profile;
        unsigned deviceType;
    } cases[] = {{"phone568", 1}, {"phone667", 3}, {"phone736", 4}, {"pad", 2}};
    for (const auto &c : cases) {
        ASSERT_TRUE(DeviceProfile::select(c.profile));
        EXPECT_EQ(Helper::shared().deviceType(), c.deviceType) << c.profile;
        EXPECT_EQ(DeviceProfile::current().isPad(), c.deviceType == 2) << c.profile;
    }
    // This returns to the default profile, which DeviceFacts expects.
    DeviceProfile::select("phone667");
}

TEST(Helper, DeviceFacts)
{
    Helper &helper = Helper::shared();
    EXPECT_EQ(helper.deviceType(), 3u); // the default 667-point phone
    EXPECT_GE(helper.osVersion(), 9.0f);
    EXPECT_FALSE(helper.isPod());
    EXPECT_EQ(helper.tintColor(), QColor::fromRgbF(0, 122 / 255.0f, 1, 1));
    EXPECT_TRUE(helper.freeSpace().value_or(0) > 0);
    test::TempDir dir;
    test::writeFile(dir.file("a"), std::string(10, 'a'));
    FileOps::createDirectories(dir.file("sub"));
    test::writeFile(dir.file("sub/b"), std::string(5, 'b'));
    // The size is counted through the subdirectory: 10 + 5 bytes.
    EXPECT_EQ(helper.sizeWithFolder(dir.path()), 15u);
    // A missing file gives a duration of 0.
    EXPECT_EQ(helper.realDurationWithAudioUrl(dir.file("missing.m4a")), 0);
}

// What a recording can fill: the blocks available to the user (df's "Avail"), not the free
// blocks that include root's reserve.
TEST(Helper, FreeSpaceCountsTheBlocksAvailableToTheUser)
{
    // Other processes write to the same disk meanwhile: the answer is compared only when statvfs
    // said the same just before and just after it.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        struct statvfs before {}, after {};
        ASSERT_EQ(::statvfs(Paths::documents().c_str(), &before), 0);
        const uint64_t space = Helper::shared().freeSpace().value_or(0);
        ASSERT_EQ(::statvfs(Paths::documents().c_str(), &after), 0);
        // If the disk changed during the call, the reading proves nothing, so the loop tries
        // again.
        if (before.f_bavail != after.f_bavail || before.f_bfree != after.f_bfree)
            continue;
        // For example, 1000 available blocks of 4096 bytes must give 4,096,000 bytes.
        EXPECT_EQ(space, uint64_t(before.f_bavail) * before.f_frsize);
        // The two counts can differ only when root has a reserve.
        if (before.f_bfree > before.f_bavail) {
            EXPECT_LT(space, uint64_t(before.f_bfree) * before.f_frsize) << "root's reserve is not counted";
        }
        return;
    }
    FAIL() << "the disk never held still between two readings";
}
