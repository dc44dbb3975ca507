/*
 * Answers two strings fixed as macros when the build is configured.
 */
#include "platform/core/AppInfo.h"

std::string AppInfo::version()
{
    return VOICEREC_VERSION;
}

std::string AppInfo::reviewAddress()
{
    return VOICEREC_REVIEW_URL;
}
