/*
 * Keeps the review question's state in the settings under IsReviewed: the running version once the
 * question is settled, and "Waiting" once it is due.
 */
#include "files/ReviewPrompt.h"

#include "platform/core/LocalizedStrings.h"
#include "platform/core/SettingsKeys.h"
#include "platform/core/UserDefaults.h"
#include "platform/services/UrlOpener.h"

namespace {
constexpr const char *kWaiting = "Waiting";
}

ReviewPrompt::ReviewPrompt(UserDefaults &defaults, std::string appVersion, std::string reviewAddress)
    : defaults_(defaults), appVersion_(std::move(appVersion)), reviewAddress_(std::move(reviewAddress))
{
}

bool ReviewPrompt::checkReivew()
{
    const auto state = defaults_.stringForKey(SettingsKeys::IsReviewed);
    // A missing value, or another version's value, matches neither check: it is replaced by
    // "Waiting", written at once, and this launch stays quiet.
    if (state == appVersion_)
        return false;
    if (state == kWaiting)
        return true;
    defaults_.setString(SettingsKeys::IsReviewed, kWaiting);
    defaults_.synchronize();
    waitingReview_ = true;
    return false;
}

void ReviewPrompt::answer(int index)
{
    // Rating or declining settles the question for this version. Continue, or any other index,
    // leaves "Waiting", so a later start of playback asks again.
    if (index == RateAndReview) {
        openReview();
        saveReview();
    } else if (index == Cancel) {
        saveReview();
    }
}

void ReviewPrompt::openReview()
{
    UrlOpener::shared().openURL(reviewAddress_);
}

void ReviewPrompt::saveReview()
{
    defaults_.setString(SettingsKeys::IsReviewed, appVersion_);
    defaults_.synchronize();
}

std::string ReviewPrompt::sheetTitle()
{
    return "\u270E \u2605\u2605\u2605\u2605\u2605\n\n" + localized("RateAndReviewIntro");
}
