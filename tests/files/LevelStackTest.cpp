/*
 * Table-driven checks of two decisions in levels: what Back does for a stack depth and
 * orientation, and how a return to the top is made for a depth and the forWatch flag.
 */
#include "files/LevelStack.h"

#include <gtest/gtest.h>

TEST(LevelStack, BackGoesDownALevelElseInPortraitToTheRecordPage)
{
    struct Row {
        size_t levels;
        bool portrait;
        levels::Back step;
    };
    // Only one level depends on orientation: portrait goes to the record page and landscape stays;
    // the deeper rows here all pop.
    const Row table[] = {
        {3, true, levels::Back::PopLevel},   {2, true, levels::Back::PopLevel},
        {2, false, levels::Back::PopLevel},  {1, true, levels::Back::RecordPage},
        {1, false, levels::Back::Stay},
    };
    for (const Row &row : table)
        EXPECT_EQ(levels::back(row.levels, row.portrait), row.step) << row.levels << " " << row.portrait;
}

TEST(LevelStack, AReturnToTheTopReloadsInPlaceJumpsForTheWatchOrSlides)
{
    struct Row {
        size_t levels;
        bool forWatch;
        levels::ReturnToTop how;
    };
    // At one level the top reloads in place whatever the flag; deeper, forWatch alone picks Jump
    // over Slide.
    const Row table[] = {
        {1, false, levels::ReturnToTop::ReloadInPlace}, {1, true, levels::ReturnToTop::ReloadInPlace},
        {2, true, levels::ReturnToTop::Jump},           {3, true, levels::ReturnToTop::Jump},
        {2, false, levels::ReturnToTop::Slide},         {3, false, levels::ReturnToTop::Slide},
    };
    for (const Row &row : table)
        EXPECT_EQ(levels::returnToTop(row.levels, row.forWatch), row.how) << row.levels << " " << row.forWatch;
}
