/*
 * Checks how a paging view reports and ends scrolls set through its content offset, with each
 * didScroll offset's x kept in a list. An animated move must report offsets strictly between start
 * and target before ending at the target. A move without animation must report once, and a move to
 * where the view already is must not report at all. A second move made while an animation runs
 * must cancel it, so that it runs out without moving the view again.
 */
#include "platform/ui/Animation.h"
#include "platform/ui/PagingView.h"
#include "tests/support/TestSupport.h"

#include <QAbstractAnimation>
#include <gtest/gtest.h>
#include <vector>

TEST(PagingView, AnimatedMovesReportEveryOffsetOnTheWayAndEndAtTheTarget)
{
    // Both scales are run, and even at scale 0 the animated move must report at least one offset
    // between 0 and 320 before the final 320.
    for (double scale : {0.0, 1.0}) {
        Animation::setDurationScale(scale);
        PagingView view;
        view.resize(320, 480);
        view.setContentSize({640, 480});
        std::vector<int> offsets;
        QObject::connect(&view, &PagingView::didScroll, [&](QPoint offset) { offsets.push_back(offset.x()); });

        view.setContentOffset({320, 0}, true);
        // Waits on the last report rather than on isAnimating, because the target offset must
        // itself be reported.
        ASSERT_TRUE(test::runLoopUntil([&] { return !offsets.empty() && offsets.back() == 320; })) << scale;
        ASSERT_GE(offsets.size(), 2u) << scale;
        for (size_t i = 0; i + 1 < offsets.size(); ++i) {
            EXPECT_GT(offsets[i], 0) << scale;
            EXPECT_LT(offsets[i], 320) << scale;
        }
        // The content view sits at minus the offset: an offset of 320 moves it to x = -320.
        EXPECT_EQ(view.contentView()->pos(), QPoint(-320, 0));
        EXPECT_FALSE(view.isAnimating());

        offsets.clear();
        // No second argument, and the expected single report shows this call moves without
        // animation.
        view.setContentOffset({0, 0});
        EXPECT_EQ(offsets, std::vector<int>{0}) << "a move without animation reports once";
        view.setContentOffset({0, 0});
        EXPECT_EQ(offsets, std::vector<int>{0}) << "no move, no report";
    }
}

TEST(PagingView, ANewMoveCancelsTheRunningAnimation)
{
    Animation::setDurationScale(1.0);
    PagingView view;
    view.resize(320, 480);
    view.setContentSize({640, 480});
    std::vector<int> offsets;
    QObject::connect(&view, &PagingView::didScroll, [&](QPoint offset) { offsets.push_back(offset.x()); });
    // An animated move is started and at once replaced by a plain move to 0, before the event loop
    // has run a frame.
    view.setContentOffset({320, 0}, true);
    view.setContentOffset({0, 0});
    EXPECT_FALSE(view.isAnimating());
    // The cancelled animation runs out (and goes) without moving the view.
    ASSERT_TRUE(test::runLoopUntil([&] { return view.findChildren<QAbstractAnimation *>().isEmpty(); }));
    EXPECT_EQ(view.contentOffset(), QPoint(0, 0));
    // Not even the plain move to 0 reports, since the view never left offset 0; the cancelled
    // animation adds nothing either.
    EXPECT_TRUE(offsets.empty());
    EXPECT_FALSE(view.isAnimating());
}
