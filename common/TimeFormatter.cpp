/*
 * Formats durations as one locale's clock texts by treating each duration as a GMT date at the
 * epoch, with the skeletons mmssSS and HHmmss choosing the locale's own patterns. Below a day,
 * each pattern is compiled into literal and numeric parts written in the locale's digits. A
 * compiled pattern is kept only if it matches ICU's text for every probe time. Otherwise, and from
 * a day on, the shared ICU formatters are used under the mutex. From a day on, the hour count is
 * written into the long pattern by hand, since a date format would wrap the hours at 24.
 */
#include "common/TimeFormatter.h"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <string_view>
#include <unicode/dtptngen.h>
#include <unicode/numfmt.h>
#include <unicode/numsys.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace {

// Returns a GMT date format for the best pattern the locale has for the skeleton; when no pattern
// generator can be made, the skeleton itself serves as the pattern.
std::unique_ptr<icu::SimpleDateFormat> makeFormatter(const icu::Locale &locale, const char *skeleton)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    icu::UnicodeString pattern = U_SUCCESS(status)
        ? generator->getBestPattern(icu::UnicodeString(skeleton), status)
        : icu::UnicodeString(skeleton);
    // ICU calls do nothing when handed a failed status, so it is cleared before the format is
    // built.
    status = U_ZERO_ERROR;
    auto formatter = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    // A duration in milliseconds is formatted as that moment after the epoch; in GMT its hours,
    // minutes and seconds are the duration's own, with no zone offset added.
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
    // A quote only flips the quoted state and is copied; two quotes in a row flip it twice, so an
    // escaped quote leaves the state as it was.
    for (int32_t i = 0; i < pattern.length();) {
        const char16_t c = pattern.charAt(i);
        if (c == u'\'') {
            quoted = !quoted;
            out.append(c);
            ++i;
            continue;
        }
        // A whole run such as "HH" is replaced once, whatever its width.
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

// A time's size: negative times show as their magnitude, and what is not a number as zero.
double magnitude(double seconds)
{
    const double t = std::fabs(seconds);
    return std::isfinite(t) ? t : 0;
}

// Whole milliseconds, truncated: the hundredths shown are never rounded up.
double milliseconds(double seconds)
{
    // The millionth added keeps a product that lies a rounding error below a whole number, such as
    // 289.9999999999 for 290, from losing that millisecond; 61.07 s gives 61070.
    return std::floor(seconds * 1000.0 + 1e-6);
}

// The ten digits of the locale's numbering system, as UTF-8; nothing for one that writes numbers
// by rules rather than in decimal digits.
std::optional<std::array<std::string, 10>> decimalDigits(const icu::Locale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberingSystem> system(icu::NumberingSystem::createInstance(locale, status));
    // A numbering system that fails to load counts as having no digits, so the caller falls back
    // to ICU.
    if (U_FAILURE(status) || system->isAlgorithmic() || system->getRadix() != 10)
        return std::nullopt;
    // For a decimal system the description is its ten digits in order, zero first.
    const icu::UnicodeString description = system->getDescription();
    if (description.countChar32() != 10)
        return std::nullopt;
    std::array<std::string, 10> digits;
    // Steps by code point, since a digit may lie outside the 16-bit range and take two units.
    for (int32_t i = 0, digit = 0; digit < 10; i = description.moveIndex32(i, 1), ++digit)
        digits[size_t(digit)] = utf8(icu::UnicodeString(description.char32At(i)));
    return digits;
}

// These are the only pattern letters format() can fill; any other letter, such as an am/pm marker
// "a", makes compile() give nothing.
constexpr std::u16string_view compiledFields = u"HkhKmsS";

} // namespace

std::optional<TimeFormatter::CompiledPattern> TimeFormatter::CompiledPattern::compile(
    const icu::SimpleDateFormat &formatter, const icu::Locale &locale)
{
    const std::optional<std::array<std::string, 10>> digits = decimalDigits(locale);
    if (!digits)
        return std::nullopt;
    CompiledPattern compiled;
    compiled.digits_ = *digits;
    icu::UnicodeString pattern;
    formatter.toPattern(pattern);
    icu::UnicodeString literal;
    // Flushes the literal text gathered since the last field as one part, so adjacent literal
    // characters become a single string.
    auto endLiteral = [&] {
        if (!literal.isEmpty())
            compiled.parts_.push_back({0, 0, utf8(literal)});
        literal.remove();
    };
    bool quoted = false;
    for (int32_t i = 0; i < pattern.length();) {
        const char16_t c = pattern.charAt(i);
        if (c == u'\'') {
            // Two quotes are one quote, inside quoted text or outside; one starts or ends it.
            if (i + 1 < pattern.length() && pattern.charAt(i + 1) == u'\'') {
                literal.append(c);
                i += 2;
            } else {
                quoted = !quoted;
                ++i;
            }
            continue;
        }
        // Only ASCII letters are pattern fields; digits, punctuation and spaces outside quotes are
        // literal text.
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        if (quoted || !letter) {
            literal.append(c);
            ++i;
            continue;
        }
        if (compiledFields.find(c) == std::u16string_view::npos)
            return std::nullopt;
        const int32_t start = i;
        while (i < pattern.length() && pattern.charAt(i) == c)
            ++i;
        endLiteral();
        // Stores the field letter with its run length, so "mm" becomes {'m', 2}.
        compiled.parts_.push_back({c, int(i - start), {}});
    }
    endLiteral();
    return compiled;
}

void TimeFormatter::CompiledPattern::appendNumber(std::string &out, long long value, int width) const
{
    char decimal[24];
    // The value's ASCII decimal digits, padded on the left with the locale's zero up to the width
    // and then mapped to the locale's digits: 5 at width 2 gives the locale's zero, then its five.
    const char *end = std::to_chars(decimal, decimal + sizeof decimal, value).ptr;
    for (auto length = end - decimal; length < width; ++length)
        out += digits_[0];
    for (const char *digit = decimal; digit != end; ++digit)
        out += digits_[size_t(*digit - '0')];
}

std::string TimeFormatter::CompiledPattern::format(long long milliseconds) const
{
    // Hours wrap at 24 as a date's would; format() only sends times below a day here.
    const long long hours = milliseconds / 3'600'000 % 24;
    std::string out;
    for (const Part &part : parts_) {
        switch (part.field) {
        case 0:
            out += part.literal;
            break;
        case u'H':
            appendNumber(out, hours, part.width);
            break;
        case u'k':
            // k counts 1 to 24, so hour 0 shows as 24.
            appendNumber(out, hours == 0 ? 24 : hours, part.width);
            break;
        case u'h':
            // h counts 1 to 12: hours 0 and 12 show as 12, and 13 shows as 1.
            appendNumber(out, hours % 12 == 0 ? 12 : hours % 12, part.width);
            break;
        case u'K':
            appendNumber(out, hours % 12, part.width);
            break;
        case u'm':
            appendNumber(out, milliseconds / 60'000 % 60, part.width);
            break;
        case u's':
            appendNumber(out, milliseconds / 1000 % 60, part.width);
            break;
        case u'S': {
            // The fraction's first digits, truncated, then zeros beyond the milliseconds.
            const int shown = std::min(part.width, 3);
            // For 754.32 s, that is 754320 ms: minutes 12, seconds 34, and at width 2 the fraction
            // is 320 / 10 = 32. A wider field adds zeros, never more precision.
            appendNumber(out, milliseconds % 1000 / (shown == 1 ? 100 : shown == 2 ? 10 : 1), shown);
            for (int i = 3; i < part.width; ++i)
                out += digits_[0];
            break;
        }
        }
    }
    return out;
}

// Members are built in declaration order, so the locale and both formatters exist before
// compileChecked uses them. Each probe list covers the range its pattern serves: below an hour,
// and from an hour up to just below a day.
TimeFormatter::TimeFormatter(const icu::Locale &locale)
    : locale_(std::make_unique<icu::Locale>(locale))
    , shortFormatter_(makeFormatter(locale, "mmssSS"))
    , longFormatter_(makeFormatter(locale, "HHmmss"))
    , shortPattern_(compileChecked(*shortFormatter_, {0, 0.01, 1.5, 9.99, 59.999, 61.07, 600.5, 754.32, 3599.999}))
    , longPattern_(compileChecked(*longFormatter_, {3600, 3661, 7322.5, 36000, 43200, 46800, 86399.999}))
{
}

std::optional<TimeFormatter::CompiledPattern> TimeFormatter::compileChecked(icu::SimpleDateFormat &formatter,
                                                                             const std::vector<double> &probes) const
{
    // Runs during construction, before the instance can be shared, so ICU is called here without
    // the lock. One differing probe discards the compilation, and that range is then always
    // formatted by ICU.
    std::optional<CompiledPattern> compiled = CompiledPattern::compile(formatter, *locale_);
    for (double probe : probes) {
        if (!compiled || compiled->format((long long)milliseconds(probe)) != formatDate(formatter, probe))
            return std::nullopt;
    }
    return compiled;
}

TimeFormatter::~TimeFormatter() = default;

// Formats the milliseconds as a GMT date; after construction, callers hold mutex_.
std::string TimeFormatter::formatDate(icu::SimpleDateFormat &formatter, double seconds) const
{
    icu::UnicodeString text;
    formatter.format(milliseconds(seconds), text);
    return utf8(text);
}

std::string TimeFormatter::number(long value) const
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> formatter(icu::NumberFormat::createInstance(*locale_, status));
    icu::UnicodeString text;
    if (U_FAILURE(status))
        return std::to_string(value);
    // Grouping is off, so 1000 hours reads as one run of digits rather than with a group
    // separator.
    formatter->setGroupingUsed(false);
    formatter->format(int64_t(value), text);
    return utf8(text);
}

std::string TimeFormatter::formatDays(double seconds) const
{
    // Splits the time into fields by hand: 90061.5 s gives 25 h, 1 min and 1 s. Each field is
    // zero-padded to two digits, so with HH:mm:ss the text is 25:01:01.
    const long whole = long(seconds);
    const long hours = whole / 3600;
    const long rest = whole % 3600;
    const long minutes = rest / 60;
    const long secs = rest % 60;
    const std::string zero = number(0);
    const std::string hoursText = (hours <= 9 ? zero : "") + number(hours);
    // rest < 600 is the same test as minutes <= 9.
    const std::string minutesText = (rest < 600 ? zero : "") + number(minutes);
    const std::string secondsText = (secs <= 9 ? zero : "") + number(secs);

    icu::UnicodeString pattern;
    longFormatter_->toPattern(pattern);
    // Hour fields of any width ("H", "HH", "k", "kk"), so locales whose pattern is "H:mm:ss"
    // get their hours too; the same for minutes and seconds.
    pattern = replaceField(pattern, u"HkhK", icu::UnicodeString::fromUTF8(hoursText));
    pattern = replaceField(pattern, u"m", icu::UnicodeString::fromUTF8(minutesText));
    pattern = replaceField(pattern, u"s", icu::UnicodeString::fromUTF8(secondsText));
    // Fields were replaced with the quotes still in place, so quoted letters stay untouched. Here
    // an escaped quote is parked as \x01, the quoting quotes are dropped, and the escaped ones are
    // restored.
    pattern.findAndReplace(u"''", u"\x01");
    pattern.findAndReplace(u"'", u"");
    pattern.findAndReplace(u"\x01", u"'");
    return utf8(pattern);
}

std::string TimeFormatter::format(double seconds) const
{
    const double t = magnitude(seconds);
    // 3599.999 s uses the short pattern and 3600 s the long one.
    const std::optional<CompiledPattern> &pattern = t < 3600 ? shortPattern_ : longPattern_;
    if (t < 86400 && pattern)
        return pattern->format((long long)milliseconds(t));
    // Reached when there is no compiled pattern for that range, or the time is a day or more.
    return formatWithIcu(t);
}

std::string TimeFormatter::formatWithIcu(double seconds) const
{
    const double t = magnitude(seconds);
    // The ICU formatters are shared by every thread, so each ICU formatting is serialised,
    // including the pattern read for days.
    std::lock_guard lock(mutex_);
    if (t < 3600)
        return formatDate(*shortFormatter_, t);
    if (t < 86400)
        return formatDate(*longFormatter_, t);
    return formatDays(t);
}
