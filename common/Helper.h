#pragma once

#include <QColor>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class TimeFormatter;

// The app's shared utility: display texts of times, sizes and dates, file-name cleaning, the
// device class, free space, percent-encoding for the Wi-Fi pages, exact media lengths and the
// clearing of the private temporary directory. (An opened player's length is the player's own:
// ApplePlayer::realDurationWithAudioPlay.) Safe to use from any thread.
class Helper {
public:
    static Helper &shared();

    // The device profile's screen class: 2 on the pad; by screen height 736 → 4, 667 → 3,
    // 568 → 1; anything else 0.
    unsigned deviceType() const;
    float osVersion() const;
    bool isPod() const;
    QColor tintColor() const;
    QColor groupHeaderBackgroundColor() const;

    // "01:15.50" below an hour, "01:00:00" below a day, hours beyond 24 from a day on; in the
    // current locale's order, separators and digits. The sign is dropped.
    std::string displayTime(double seconds) const;
    // Decimal byte count: "Zero KB", "999 bytes", "12 KB", "1.2 MB", "3.45 GB".
    std::string displaySize(uint64_t bytes) const;
    // Long date and short time of a date given in seconds since the epoch.
    std::string displayDate(double secondsSinceEpoch) const;
    // The text a new recording is named by: long date and medium time of the given moment.
    std::string fileNameDate(double secondsSinceEpoch) const;
    // "/" and "\" become "-", ":" becomes "_"; the result is cut on a code-point boundary so its
    // UTF-8 form fits 255 bytes, keeping a short extension when the text has one.
    std::string validFileName(const std::string &name) const;
    // Free bytes of the recordings volume (all free blocks); none when it cannot be read.
    std::optional<uint64_t> freeSpace() const;
    uint64_t sizeWithFolder(const std::string &path) const;
    // Every byte of the UTF-8 text but ASCII letters and digits becomes "%XX".
    std::string urlEncoding(const std::string &text) const;
    // The exact length of a media file in seconds, 0 when it cannot be opened.
    double realDurationWithAudioUrl(const std::string &path) const;
    // Empties the app's private temporary directory; each failure is logged. Does nothing while
    // a job exists (an import, an edit, an export may be using its files there; each job
    // clears its own).
    void clearTempFiles() const;

private:
    Helper();
    const TimeFormatter &timeFormatter() const;
    std::unique_ptr<TimeFormatter> timeFormatter_;
};
