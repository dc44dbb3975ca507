/*
 * Checks the playback bar's pure rules: where `layout` places each control for a page, when the
 * wide export button shows, which controls a narrow pad window hides, and how the speed button
 * cycles. `described` turns each placement into one line of text, so a whole layout compares as a
 * single vector of strings. Every test is table-driven, and each row is named through SCOPED_TRACE
 * or streamed values so a failure points at its case.
 */
#include "files/PlaybackBar.h"

#include <QString>
#include <gtest/gtest.h>

namespace {

using playbackbar::Control;

// Gives each control the short word used in the described lines, so an expected layout reads as
// plain text.
std::string name(Control control)
{
    switch (control) {
    case Control::Speed:
        return "speed";
    case Control::MinusSec:
        return "minus";
    case Control::PlusSec:
        return "plus";
    case Control::Loop:
        return "loop";
    case Control::Speaker:
        return "speaker";
    case Control::Play:
        return "play";
    case Control::Pause:
        return "pause";
    }
    // Reached only when the value matches none of the listed cases.
    return "?";
}

// "play bar 20,47.5 44x44" or "minus list 0,431 65x29 hidden".
std::vector<std::string> described(const std::vector<playbackbar::Placement> &placements)
{
    // Each line reads "control bar|list x,y WxH", with " hidden" appended for an invisible
    // control; the first arg call fills %1 and %2 at once.
    std::vector<std::string> lines;
    for (const playbackbar::Placement &p : placements)
        lines.push_back(QString("%1 %2 %3,%4 %5x%6%7")
                            .arg(QString::fromStdString(name(p.control)), p.inBar ? "bar" : "list")
                            .arg(p.frame.x())
                            .arg(p.frame.y())
                            .arg(p.frame.width())
                            .arg(p.frame.height())
                            .arg(p.visible ? "" : " hidden")
                            .toStdString());
    return lines;
}

} // namespace

TEST(PlaybackBarRules, ControlsFlankPlayInTheBarOrShareARowOfCellsAboveIt)
{
    struct Row {
        const char *what;
        playbackbar::Page page;
        std::vector<std::string> expected;
    };
    // Worked numbers. At 320, the list row sits 28 points above barTop (400 to 372). Its cells
    // step by 50 from -1 and are 51 wide, the last 52, spanning -1 to 301. At 375 the step is 75,
    // and play is centred at 375/2 - 22 = 165.5. When wider, play sits at 500/2 - 22 = 228, with
    // speed and minus 88 and 44 points to its left, and plus, loop and speaker 44 points apart to
    // its right.
    const Row table[] = {
        {"320 points: play and pause share the first of six cells",
         {.screenWidth = 320, .width = 300, .barTop = 400, .playing = false, .hasSpeaker = true},
         {"play list -1,372 51x29", "pause list -1,372 51x29 hidden", "minus list 49,372 51x29",
          "plus list 99,372 51x29", "speed list 149,372 51x29", "loop list 199,372 51x29",
          "speaker list 249,372 52x29"}},
        {"320 points while playing", {.screenWidth = 320, .width = 300, .barTop = 400, .playing = true},
         {"play list -1,372 51x29 hidden", "pause list -1,372 51x29", "minus list 49,372 51x29",
          "plus list 99,372 51x29", "speed list 149,372 51x29", "loop list 199,372 51x29",
          "speaker list 249,372 52x29"}},
        {"375 points: five cells, play in the bar", {.screenWidth = 375, .width = 375, .barTop = 558},
         {"minus list -1,530 76x29", "plus list 74,530 76x29", "speed list 149,530 76x29",
          "loop list 224,530 76x29", "speaker list 299,530 77x29", "play bar 165.5,47.5 44x44",
          "pause bar 165.5,47.5 44x44 hidden"}},
        {"wider than 414: around play in the bar",
         {.screenWidth = 768, .width = 500, .barTop = 900, .playing = true, .hasSpeaker = true},
         {"speed bar 140,47.5 44x44", "minus bar 184,47.5 44x44", "plus bar 272,47.5 44x44",
          "loop bar 316,47.5 44x44", "speaker bar 360,47.5 44x44", "play bar 228,47.5 44x44 hidden",
          "pause bar 228,47.5 44x44"}},
        {"the pad has no earpiece button",
         {.screenWidth = 768, .width = 500, .barTop = 900, .playing = false, .hasSpeaker = false},
         {"speed bar 140,47.5 44x44", "minus bar 184,47.5 44x44", "plus bar 272,47.5 44x44",
          "loop bar 316,47.5 44x44", "play bar 228,47.5 44x44", "pause bar 228,47.5 44x44 hidden"}},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(described(playbackbar::layout(row.page)), row.expected);
    }
}

TEST(PlaybackBarRules, TheWideExportButtonShowsOnlyAtTheTopLevelInLandscape)
{
    struct Row {
        bool portrait;
        size_t levels;
        bool full;
    };
    // Only landscape with a single navigation level shows the full export button.
    const Row table[] = {{true, 1, false}, {true, 2, false}, {false, 1, true}, {false, 2, false}, {false, 3, false}};
    for (const Row &row : table)
        EXPECT_EQ(playbackbar::showsFullExport(row.portrait, row.levels), row.full) << row.portrait << " " << row.levels;
}

TEST(PlaybackBarRules, ANarrowPadWindowHidesSpeedAndLoopThenTheSkipButtons)
{
    using Visibility = std::vector<std::pair<Control, bool>>;
    const auto visible = [](bool speedAndLoop, bool skips) {
        return Visibility{{Control::Speed, speedAndLoop},
                          {Control::Loop, speedAndLoop},
                          {Control::MinusSec, skips},
                          {Control::PlusSec, skips}};
    };
    // Thresholds: 439 keeps everything, 438 drops speed and loop, 321 still keeps the skips, and
    // 320 drops them as well.
    EXPECT_EQ(playbackbar::padVisibility(1024), visible(true, true));
    EXPECT_EQ(playbackbar::padVisibility(439), visible(true, true));
    EXPECT_EQ(playbackbar::padVisibility(438), visible(false, true));
    EXPECT_EQ(playbackbar::padVisibility(321), visible(false, true));
    EXPECT_EQ(playbackbar::padVisibility(320), visible(false, false));
}

TEST(PlaybackBarRules, EachSpeedTapMovesAlongTheCycleBackToNormal)
{
    struct Row {
        float now;
        float next;
        const char *title;
        bool highlighted;
    };
    // The cycle runs 1, 1.5, 2, 0.5, 0.75, then back to 1. A rate outside it, such as 1.25,
    // returns to 1, and only 1x is left unhighlighted.
    const Row table[] = {{1.0f, 1.5f, "1.5x", true},
                         {1.5f, 2.0f, "2x", true},
                         {2.0f, 0.5f, "0.5x", true},
                         {0.5f, 0.75f, "0.75x", true},
                         {0.75f, 1.0f, "1x", false},
                         {1.25f, 1.0f, "1x", false}};
    for (const Row &row : table) {
        const playbackbar::Speed speed = playbackbar::nextSpeed(row.now);
        EXPECT_EQ(speed.rate, row.next) << row.now;
        EXPECT_EQ(speed.title, row.title) << row.now;
        EXPECT_EQ(speed.highlighted, row.highlighted) << row.now;
    }
}
