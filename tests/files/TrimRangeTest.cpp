// The trim control's positions: the gap, limit and position rules, and conversions that never
// give NaN or infinite positions.
#include "files/TrimRange.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Handle and position places as percentages of the length.
struct Positions {
    double left, right, value;  // percent
};

TEST(TrimRange, MovesFollowTheGapLimitAndPositionRules)
{
    // Read together, the cases show the rules: the start stays at least 9 percent below the end
    // (95 becomes 91, 45 becomes 49, a skip from 48 stops at 51), the position is held between the
    // handles and pushed by them, moves clamp to 0 and 100, and moveRange returns false when an
    // end stops it, keeping the span.
    const struct {
        const char *what;
        Positions before;
        std::function<void(TrimRange &)> move;
        Positions after;
    } cases[] = {
        {"start to 95 s of 100 s", {0, 100, 0}, [](TrimRange &r) { r.setLeftValue(95); }, {91, 100, 91}},
        {"end below start + 10", {40, 100, 50}, [](TrimRange &r) { r.setRightValue(45); }, {40, 49, 49}},
        {"start below 0", {20, 100, 30}, [](TrimRange &r) { r.moveLeft(-50); }, {0, 100, 30}},
        {"end above 100", {0, 80, 30}, [](TrimRange &r) { r.moveRight(50); }, {0, 100, 30}},
        {"start past the position", {0, 100, 10}, [](TrimRange &r) { r.moveLeft(30); }, {30, 100, 30}},
        {"end before the position", {0, 100, 90}, [](TrimRange &r) { r.moveRight(-30); }, {0, 70, 70}},
        {"position past the end", {20, 60, 30}, [](TrimRange &r) { r.moveValue(50); }, {20, 60, 60}},
        {"position before the start", {20, 60, 30}, [](TrimRange &r) { r.moveValue(-50); }, {20, 60, 20}},
        {"skip back moves the end", {0, 60, 58}, [](TrimRange &r) { r.rightMinusSec(5); }, {0, 55, 55}},
        {"skip forward moves the start", {0, 60, 2}, [](TrimRange &r) { r.leftPlusSec(5); }, {5, 60, 5}},
        {"skip forward into the gap", {48, 60, 50}, [](TrimRange &r) { r.leftPlusSec(5); }, {51, 60, 51}},
        {"start earlier, not below 0", {3, 60, 10}, [](TrimRange &r) { r.leftMinusSec(5); }, {0, 60, 10}},
        {"end later, not above 100", {0, 97, 10}, [](TrimRange &r) { r.rightPlusSec(5); }, {0, 100, 10}},
        {"range moves, position kept inside", {20, 50, 30}, [](TrimRange &r) { EXPECT_TRUE(r.moveRange(10)); }, {30, 60, 30}},
        {"range held at 0", {20, 50, 30}, [](TrimRange &r) { EXPECT_FALSE(r.moveRange(-30)); }, {0, 30, 30}},
        {"range held at 100", {60, 90, 70}, [](TrimRange &r) { EXPECT_FALSE(r.moveRange(20)); }, {70, 100, 70}},
    };
    for (const auto &c : cases) {
        TrimRange range;
        // A fresh range per case at length 100, so second steps such as leftPlusSec(5) move 5
        // percent.
        range.setLength(100);
        range.setRight(c.before.right);
        range.setLeft(c.before.left);
        range.setValue(c.before.value);
        c.move(range);
        EXPECT_DOUBLE_EQ(range.left(), c.after.left) << c.what;
        EXPECT_DOUBLE_EQ(range.right(), c.after.right) << c.what;
        EXPECT_DOUBLE_EQ(range.value(), c.after.value) << c.what;
    }
}

TEST(TrimRange, SecondsFollowTheLengthAndAnEmptyLengthGivesZero)
{
    TrimRange range;
    range.setLength(10);
    range.setRight(70);
    range.setLeft(20);
    // At length 10, 20 and 70 percent are 2 s and 7 s, and 5 s is 50 percent.
    EXPECT_DOUBLE_EQ(range.leftValue(), 2);
    EXPECT_DOUBLE_EQ(range.rightValue(), 7);
    range.setCurrentValue(5);
    EXPECT_DOUBLE_EQ(range.value(), 50);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // A zero, negative or NaN length, even with an infinite end time set, must leave every
    // position finite and every conversion at 0.
    for (const double length : {0.0, -3.0, nan}) {
        range.setLength(length);
        range.setCurrentValue(5);
        range.setLeftValue(1);
        range.setRightValue(infinity);
        range.leftPlusSec(5);
        range.rightMinusSec(5);
        for (const double position : {range.leftValue(), range.rightValue(), range.currentValue(), range.left(),
                                      range.right(), range.value()})
            EXPECT_TRUE(std::isfinite(position)) << length;
        EXPECT_EQ(range.toPercent(5), 0) << length;
        EXPECT_EQ(range.toSeconds(50), 0) << length;
    }
    range.setLength(10);
    // A NaN time on a valid length gives position 0 rather than NaN.
    range.setCurrentValue(nan);
    EXPECT_EQ(range.value(), 0);
}

} // namespace
