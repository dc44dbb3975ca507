/*
 * Keeps one process-wide session's started flag and app key under a mutex. startWithAppKey ignores
 * the report policy and channel arguments.
 */
#include "platform/services/AnalyticsSession.h"

AnalyticsSession &AnalyticsSession::shared()
{
    static AnalyticsSession session;
    return session;
}

void AnalyticsSession::startWithAppKey(const std::string &appKey, int, const std::string &)
{
    std::lock_guard lock(mutex_);
    started_ = true;
    appKey_ = appKey;
}

bool AnalyticsSession::isStarted() const
{
    std::lock_guard lock(mutex_);
    return started_;
}

std::string AnalyticsSession::appKey() const
{
    std::lock_guard lock(mutex_);
    return appKey_;
}
