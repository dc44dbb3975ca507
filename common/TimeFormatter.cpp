#include "common/TimeFormatter.h"

#include <cmath>
#include <unicode/dtptngen.h>
#include <unicode/numfmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace {

std::unique_ptr<icu::SimpleDateFormat> makeFormatter(const icu::Locale &locale, const char *skeleton)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    icu::UnicodeString pattern = U_SUCCESS(status)
        ? generator->getBestPattern(icu::UnicodeString(skeleton), status)
        : icu::UnicodeString(skeleton);
    status = U_ZERO_ERROR;
    auto formatter = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    formatter->adoptTimeZone(icu::TimeZone::createTimeZone("GMT"));
    return formatter;
}

std::string utf8(const icu::UnicodeString &text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Replaces each run of one of `letters` outside quoted literal text with `value`.
icu::UnicodeString replaceField(const icu::UnicodeString &pattern, const std::u16string &letters,
                                const icu::UnicodeString &value)
{
    icu::UnicodeString out;
    bool quoted = false;
    for (int32_t i = 0; i < pattern.length();) {
        const char16_t c = pattern.charAt(i);
        if (c == u'\'') {
            quoted = !quoted;
            out.append(c);
            ++i;
            continue;
        }
        if (!quoted && letters.find(c) != std::u16string::npos) {
            while (i < pattern.length() && pattern.charAt(i) == c)
                ++i;
            out.append(value);
            continue;
        }
        out.append(c);
        ++i;
    }
    return out;
}

} // namespace

TimeFormatter::TimeFormatter(const icu::Locale &locale)
    : locale_(std::make_unique<icu::Locale>(locale))
    , shortFormatter_(makeFormatter(locale, "mmssSS"))
    , longFormatter_(makeFormatter(locale, "HHmmss"))
{
}

TimeFormatter::~TimeFormatter() = default;

std::string TimeFormatter::formatDate(icu::SimpleDateFormat &formatter, double seconds) const
{
    icu::UnicodeString text;
    // Whole milliseconds, truncated: the hundredths shown are never rounded up.
    formatter.format(std::floor(seconds * 1000.0 + 1e-6), text);
    return utf8(text);
}

std::string TimeFormatter::number(long value) const
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> formatter(icu::NumberFormat::createInstance(*locale_, status));
    icu::UnicodeString text;
    if (U_FAILURE(status))
        return std::to_string(value);
    formatter->setGroupingUsed(false);
    formatter->format(int64_t(value), text);
    return utf8(text);
}

std::string TimeFormatter::formatDays(double seconds) const
{
    const long whole = long(seconds);
    const long hours = whole / 3600;
    const long rest = whole % 3600;
    const long minutes = rest / 60;
    const long secs = rest % 60;
    const std::string zero = number(0);
    const std::string hoursText = (hours <= 9 ? zero : "") + number(hours);
    const std::string minutesText = (rest < 600 ? zero : "") + number(minutes);
    const std::string secondsText = (secs <= 9 ? zero : "") + number(secs);

    icu::UnicodeString pattern;
    longFormatter_->toPattern(pattern);
    // Hour fields of any width ("H", "HH", "k", "kk"), so locales whose pattern is "H:mm:ss"
    // get their hours too; the same for minutes and seconds.
    pattern = replaceField(pattern, u"HkhK", icu::UnicodeString::fromUTF8(hoursText));
    pattern = replaceField(pattern, u"m", icu::UnicodeString::fromUTF8(minutesText));
    pattern = replaceField(pattern, u"s", icu::UnicodeString::fromUTF8(secondsText));
    pattern.findAndReplace(u"''", u"\x01");
    pattern.findAndReplace(u"'", u"");
    pattern.findAndReplace(u"\x01", u"'");
    return utf8(pattern);
}

std::string TimeFormatter::format(double seconds) const
{
    double t = std::fabs(seconds);
    if (!std::isfinite(t))
        t = 0;
    std::lock_guard lock(mutex_);
    if (t < 3600)
        return formatDate(*shortFormatter_, t);
    if (t < 86400)
        return formatDate(*longFormatter_, t);
    return formatDays(t);
}
