#pragma once

#include <mutex>
#include <string>

// The first usage-analytics client: started once at launch with the app's key and nothing
// sent to it afterwards. Nothing leaves the machine: starting it only notes the start.
class AnalyticsSession {
public:
    static AnalyticsSession &shared();

    void startWithAppKey(const std::string &appKey, int reportPolicy, const std::string &channel);
    bool isStarted() const;
    std::string appKey() const;

private:
    mutable std::mutex mutex_;
    bool started_ = false;
    std::string appKey_;
};
