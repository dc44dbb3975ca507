#pragma once

#include <memory>
#include <mutex>
#include <string>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Locale;
class SimpleDateFormat;
U_NAMESPACE_END

// The time texts of one locale: minutes, seconds and hundredths below an hour (skeleton
// "mmssSS"), hours, minutes and seconds below a day ("HHmmss"), and the hours written into the
// long pattern from a day on. Formatting is serialised, so one instance serves every thread.
class TimeFormatter {
public:
    explicit TimeFormatter(const icu::Locale &locale);
    ~TimeFormatter();

    std::string format(double seconds) const;

private:
    std::string formatDate(icu::SimpleDateFormat &formatter, double seconds) const;
    std::string formatDays(double seconds) const;
    std::string number(long value) const;

    std::unique_ptr<icu::Locale> locale_;
    std::unique_ptr<icu::SimpleDateFormat> shortFormatter_;
    std::unique_ptr<icu::SimpleDateFormat> longFormatter_;
    mutable std::mutex mutex_;
};
