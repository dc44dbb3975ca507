#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Locale;
class SimpleDateFormat;
U_NAMESPACE_END

// The time texts of one locale: minutes, seconds and hundredths below an hour (skeleton
// "mmssSS"), hours, minutes and seconds below a day ("HHmmss"), and the hours written into the
// long pattern from a day on. One instance serves every thread.
//
// The record screen and the players show a new time every frame, so below a day the locale's two
// patterns are compiled once into literal texts and numeric fields in the locale's digits and
// filled in directly. A locale whose patterns hold anything else, or whose compiled patterns do
// not give ICU's texts for a set of probe times, is formatted by ICU every time (serialised).
class TimeFormatter {
public:
    explicit TimeFormatter(const icu::Locale &locale);
    ~TimeFormatter();

    std::string format(double seconds) const;
    // The same text made by ICU's date format alone, with no compiled pattern.
    std::string formatWithIcu(double seconds) const;

private:
    // A date format pattern of hour, minute, second and fraction fields, with its literal texts.
    class CompiledPattern {
    public:
        // Nothing when the pattern holds a field other than those, or a numbering system without
        // ten digits of its own.
        static std::optional<CompiledPattern> compile(const icu::SimpleDateFormat &formatter,
                                                      const icu::Locale &locale);
        std::string format(long long milliseconds) const;

    private:
        struct Part {
            char16_t field = 0; // 0: the literal text
            int width = 0;
            std::string literal;
        };
        void appendNumber(std::string &out, long long value, int width) const;

        std::vector<Part> parts_;
        std::array<std::string, 10> digits_;
    };

    std::string formatDate(icu::SimpleDateFormat &formatter, double seconds) const;
    std::string formatDays(double seconds) const;
    std::string number(long value) const;
    // The compiled pattern, if it gives ICU's text for every probe time in its range.
    std::optional<CompiledPattern> compileChecked(icu::SimpleDateFormat &formatter,
                                                  const std::vector<double> &probes) const;

    std::unique_ptr<icu::Locale> locale_;
    std::unique_ptr<icu::SimpleDateFormat> shortFormatter_;
    std::unique_ptr<icu::SimpleDateFormat> longFormatter_;
    std::optional<CompiledPattern> shortPattern_;
    std::optional<CompiledPattern> longPattern_;
    mutable std::mutex mutex_;
};
