/*
 * Holds one process-wide tracker whose settings, current screen name and list of sent views share
 * one mutex. sendScreenView records the current name in memory and appends a tab-separated line
 * with its UTC ISO time to the log file. A failed write is only logged.
 */
#include "platform/services/AnalyticsTracker.h"

#include "platform/core/Log.h"
#include "platform/core/Paths.h"

#include <QDateTime>
#include <fstream>

AnalyticsTracker &AnalyticsTracker::shared()
{
    static AnalyticsTracker tracker;
    return tracker;
}

void AnalyticsTracker::configure(const Settings &settings)
{
    std::lock_guard lock(mutex_);
    settings_ = settings;
}

AnalyticsTracker::Settings AnalyticsTracker::settings() const
{
    std::lock_guard lock(mutex_);
    return settings_;
}

void AnalyticsTracker::setScreenName(const std::string &name)
{
    std::lock_guard lock(mutex_);
    screenName_ = name;
}

void AnalyticsTracker::sendScreenView()
{
    std::lock_guard lock(mutex_);
    sent_.push_back(screenName_);
    // The file is opened for each view in append mode. Holding the mutex keeps lines from
    // concurrent calls whole and in the same order as sent_.
    std::ofstream log(logPath(), std::ios::app);
    log << QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString() << '\t' << screenName_ << '\n';
    if (!log)
        Log::write("Could not write %@", {logPath()});
}

std::vector<std::string> AnalyticsTracker::screenViews() const
{
    std::lock_guard lock(mutex_);
    return sent_;
}

std::string AnalyticsTracker::logPath()
{
    return Paths::join(Paths::library(), "ScreenViews.txt");
}
