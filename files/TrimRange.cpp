/*
 * Keeps the trim positions in percent and converts through length_. The setters clamp to 0..100,
 * then gapFromLeft or gapFromRight restore the gap by moving the handle just set and pull the
 * position back inside the range.
 */
#include "files/TrimRange.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double minimumGap = 10;
constexpr double heldGap = 9;
} // namespace

void TrimRange::setLength(double seconds)
{
    length_ = seconds;
    left_ = 0;
    value_ = 0;
    right_ = 100;
}

double TrimRange::toPercent(double seconds) const
{
    if (!(length_ > 0) || !std::isfinite(seconds))
        return 0;
    return seconds / length_ * 100;
}

double TrimRange::toSeconds(double percent) const
{
    if (!(length_ > 0) || !std::isfinite(percent))
        return 0;
    return percent * length_ / 100;
}

void TrimRange::gapFromLeft()
{
    // Example: with right at 50, setting left to 45 leaves a gap of 5, under 10, so left becomes
    // 41.
    if (right_ - left_ < minimumGap)
        left_ = right_ - heldGap;
    value_ = std::max(value_, left_);
}

void TrimRange::gapFromRight()
{
    if (right_ - left_ < minimumGap)
        right_ = left_ + heldGap;
    value_ = std::min(value_, right_);
}

void TrimRange::setLeft(double percent)
{
    left_ = std::max(percent, 0.0);
    gapFromLeft();
}

void TrimRange::setRight(double percent)
{
    right_ = std::min(percent, 100.0);
    gapFromRight();
}

void TrimRange::setValue(double percent)
{
    value_ = std::max(std::min(percent, right_), left_);
}

void TrimRange::leftPlusSec(double seconds)
{
    left_ += toPercent(seconds);
    gapFromLeft();
}

void TrimRange::rightMinusSec(double seconds)
{
    right_ -= toPercent(seconds);
    gapFromRight();
}

void TrimRange::leftMinusSec(double seconds)
{
    left_ = std::max(left_ - toPercent(seconds), 0.0);
}

void TrimRange::rightPlusSec(double seconds)
{
    right_ = std::min(right_ + toPercent(seconds), 100.0);
}

bool TrimRange::moveRange(double d)
{
    const double span = right_ - left_;
    bool taken = true;
    // Example: with left 5, right 25 and d of -8, the range becomes 0..20 and false is returned.
    if (left_ + d < 0) {
        left_ = 0;
        right_ = span;
        taken = false;
    } else if (right_ + d > 100) {
        left_ = 100 - span;
        right_ = 100;
        taken = false;
    } else {
        left_ += d;
        right_ += d;
    }
    // Pulls the position back inside the moved range.
    setValue(value_);
    return taken;
}
