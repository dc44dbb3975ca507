#include "common/Helper.h"

#include "common/BackgroundJob.h"
#include "common/TimeFormatter.h"
#include "platform/core/DeviceProfile.h"
#include "platform/core/FileOps.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/media/ExactDuration.h"

#include <cmath>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unicode/datefmt.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

namespace {

std::string utf8(const icu::UnicodeString &text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string formatDateTime(icu::DateFormat::EStyle timeStyle, double secondsSinceEpoch)
{
    // ICU's formatters are not thread-safe; a date text is rare enough to make one per call.
    std::unique_ptr<icu::DateFormat> formatter(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kLong, timeStyle, icu::Locale::getDefault()));
    if (!formatter)
        return std::string();
    icu::UnicodeString text;
    formatter->format(secondsSinceEpoch * 1000.0, text);
    return utf8(text);
}

std::string formatDecimal(double value, int fractionDigits)
{
    // Making an ICU number formatter costs tens of microseconds, too much for a list of
    // thousands of sizes, and one formatter must not serve two threads at once: each thread
    // keeps one per number of fraction digits.
    thread_local std::map<int, std::unique_ptr<icu::NumberFormat>> formatters;
    std::unique_ptr<icu::NumberFormat> &formatter = formatters[fractionDigits];
    if (!formatter) {
        UErrorCode status = U_ZERO_ERROR;
        formatter.reset(icu::NumberFormat::createInstance(icu::Locale::getDefault(), status));
        if (U_FAILURE(status)) {
            formatter.reset();
            return std::to_string(value);
        }
        formatter->setMaximumFractionDigits(fractionDigits);
        formatter->setMinimumFractionDigits(0);
        formatter->setRoundingMode(icu::NumberFormat::kRoundHalfUp);
    }
    icu::UnicodeString text;
    formatter->format(value, text);
    return utf8(text);
}

// Length of the UTF-8 sequence that starts with byte `lead`.
size_t sequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead >> 5) == 0x6)
        return 2;
    if ((lead >> 4) == 0xE)
        return 3;
    if ((lead >> 3) == 0x1E)
        return 4;
    return 1;
}

// The longest prefix of text that is at most `limit` bytes and ends on a code-point boundary.
std::string cutUtf8(const std::string &text, size_t limit)
{
    size_t end = 0;
    while (end < text.size()) {
        const size_t next = end + sequenceLength(static_cast<unsigned char>(text[end]));
        if (next > limit)
            break;
        end = next;
    }
    return text.substr(0, end);
}

} // namespace

Helper &Helper::shared()
{
    static Helper helper;
    return helper;
}

Helper::Helper()
    : timeFormatter_(std::make_unique<TimeFormatter>(icu::Locale::getDefault()))
{
}

const TimeFormatter &Helper::timeFormatter() const
{
    return *timeFormatter_;
}

unsigned Helper::deviceType() const
{
    return DeviceProfile::current().deviceType();
}

float Helper::osVersion() const
{
    return 9.3f;
}

bool Helper::isPod() const
{
    return DeviceProfile::current().model().starts_with("iPod");
}

QColor Helper::tintColor() const
{
    return QColor::fromRgbF(0, 122 / 255.0f, 1, 1);
}

QColor Helper::groupHeaderBackgroundColor() const
{
    return QColor::fromRgbF(247 / 255.0f, 247 / 255.0f, 247 / 255.0f, 1);
}

std::string Helper::displayTime(double seconds) const
{
    return timeFormatter().format(seconds);
}

std::string Helper::displaySize(uint64_t bytes) const
{
    if (bytes == 0)
        return "Zero KB";
    if (bytes == 1)
        return "1 byte";
    if (bytes < 1000)
        return formatDecimal(double(bytes), 0) + " bytes";
    static constexpr const char *units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    double value = double(bytes) / 1000.0;
    size_t unit = 0;
    while (value >= 999.5 && unit + 1 < std::size(units)) {
        value /= 1000.0;
        ++unit;
    }
    const int digits = unit == 0 ? 0 : (unit == 1 ? 1 : 2);
    return formatDecimal(value, digits) + " " + units[unit];
}

std::string Helper::displayDate(double secondsSinceEpoch) const
{
    return formatDateTime(icu::DateFormat::kShort, secondsSinceEpoch);
}

std::string Helper::fileNameDate(double secondsSinceEpoch) const
{
    std::string text = formatDateTime(icu::DateFormat::kMedium, secondsSinceEpoch);
    // ICU puts a narrow no-break space (U+202F) before "AM"/"PM"; a plain space keeps the file
    // name easy to type in a shell and to read in a browser's address.
    static const std::string narrowNoBreakSpace = "\xE2\x80\xAF";
    for (size_t pos; (pos = text.find(narrowNoBreakSpace)) != std::string::npos;)
        text.replace(pos, narrowNoBreakSpace.size(), " ");
    return text;
}

std::string Helper::validFileName(const std::string &name) const
{
    std::string clean = name;
    for (char &c : clean) {
        if (c == '/' || c == '\\')
            c = '-';
        else if (c == ':')
            c = '_';
    }
    constexpr size_t limit = 255;
    if (clean.size() <= limit)
        return clean;
    std::string extension;
    const auto dot = clean.rfind('.');
    if (dot != std::string::npos && dot > 0 && clean.size() - dot <= 16)
        extension = clean.substr(dot);
    const std::string stem = clean.substr(0, clean.size() - extension.size());
    return cutUtf8(stem, limit - extension.size()) + extension;
}

std::optional<uint64_t> Helper::freeSpace() const
{
    // What a recording can fill: the blocks available to the user, not those kept for root.
    return FileOps::freeSpace(Paths::documents());
}

uint64_t Helper::sizeWithFolder(const std::string &path) const
{
    uint64_t total = 0;
    for (const auto &name : FileOps::listDirectory(path)) {
        const std::string child = Paths::join(path, name);
        struct stat st {};
        if (::lstat(child.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            total += sizeWithFolder(child);
        else
            total += uint64_t(st.st_size);
    }
    return total;
}

std::string Helper::urlEncoding(const std::string &text) const
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

double Helper::realDurationWithAudioUrl(const std::string &path) const
{
    return ExactDuration::of(path);
}

void Helper::clearTempFiles() const
{
    if (BackgroundJob::anyExists())
        return;
    const std::string dir = Paths::temporary();
    for (const auto &name : FileOps::listDirectory(dir)) {
        if (const int err = FileOps::removeRecursive(Paths::join(dir, name)))
            Log::write("%@", {FileOps::errorText(err)});
    }
}
