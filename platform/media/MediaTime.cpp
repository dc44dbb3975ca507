/*
 * Implements MediaTime's conversions with one multiply-divide that rounds to nearest and
 * saturates. The product is held in 128 bits, so ticks, timescales and sample rates convert
 * without overflowing along the way.
 */
#include "platform/media/MediaTime.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// __int128 is a GCC and Clang extension; __extension__ keeps pedantic builds from warning about
// it.
__extension__ typedef __int128 Wide;

// a × b / c rounded to the nearest integer (halves away from zero), saturated to 64 bits.
int64_t mulDivRounded(int64_t a, int64_t b, int64_t c)
{
    const Wide product = Wide(a) * b;
    const Wide half = c / 2;
    // Integer division truncates toward zero, so adding or subtracting half the divisor first
    // rounds halves away from zero. For example, 7/2 gives (7+1)/2 = 4 and −7/2 gives (−7−1)/2 =
    // −4.
    const Wide quotient = product >= 0 ? (product + half) / c : (product - half) / c;
    if (quotient > std::numeric_limits<int64_t>::max())
        return std::numeric_limits<int64_t>::max();
    if (quotient < std::numeric_limits<int64_t>::min())
        return std::numeric_limits<int64_t>::min();
    return int64_t(quotient);
}

// Seconds × timescale as a whole number of units, saturated; NaN counts as 0.
int64_t units(double value)
{
    if (std::isnan(value))
        return 0;
    // Just below the int64 maximum of about 9.22e18, so the cast stays in range.
    constexpr double limit = 9.2e18;
    return int64_t(std::clamp(value, -limit, limit));
}

} // namespace

MediaTime MediaTime::make(int64_t value, int32_t timescale)
{
    // A zero or negative timescale yields time zero.
    if (timescale <= 0)
        return MediaTime();
    return MediaTime(mulDivRounded(value, kTicksPerSecond, timescale));
}

MediaTime MediaTime::fromSeconds(double seconds, int32_t timescale)
{
    // fromSeconds(1.23456, 1000) keeps 1234 units, i.e. 1.234 s; withSeconds rounds the same value
    // to 1235 units.
    return make(units(std::trunc(seconds * timescale)), timescale);
}

MediaTime MediaTime::withSeconds(double seconds, int32_t timescale)
{
    return make(units(std::round(seconds * timescale)), timescale);
}

int64_t MediaTime::samples(int rate) const
{
    return mulDivRounded(ticks_, rate, kTicksPerSecond);
}

MediaTime MediaTime::scaled(MediaTime numerator, MediaTime denominator) const
{
    // A zero denominator answers time zero rather than dividing.
    if (denominator.ticks_ == 0)
        return MediaTime();
    return MediaTime(mulDivRounded(ticks_, numerator.ticks_, denominator.ticks_));
}
