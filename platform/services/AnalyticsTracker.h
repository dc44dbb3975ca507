#pragma once

#include <mutex>
#include <string>
#include <vector>

// The second usage-analytics client: configured at launch, then told each screen the user
// looks at. It is local only: screen views are appended, one line each ("<ISO time>\t<name>"),
// to Library/ScreenViews.txt, and nothing leaves the machine; there is no advertising
// identifier to collect. Safe to use from any thread.
class AnalyticsTracker {
public:
    static AnalyticsTracker &shared();

    struct Settings {
        bool trackUncaughtExceptions = false;
        int dispatchIntervalSeconds = 0;
        int logLevel = 0;
        std::string trackingId;
    };
    void configure(const Settings &settings);
    Settings settings() const;

    // The default tracker's screen name, and a screen-view hit for it.
    void setScreenName(const std::string &name);
    void sendScreenView();
    // Screen views sent by this process, oldest first.
    std::vector<std::string> screenViews() const;
    static std::string logPath();

private:
    mutable std::mutex mutex_;
    Settings settings_;
    std::string screenName_;
    std::vector<std::string> sent_;
};
