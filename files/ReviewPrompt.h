#pragma once

#include <string>

class UserDefaults;

// The rate-and-review question of the file list screen, asked once per app version. The first
// start of playback in a version only marks it "Waiting" (and sets waitingReview, so the same
// launch does not ask); a later start of playback asks, and keeps asking until the user rates
// or declines. The state lives under "IsReviewed" in the settings. Headless: the screen shows
// the sheet when checkReivew() says so and hands the sheet's answer to answer(). Main thread.
class ReviewPrompt {
public:
    // The sheet's tag and its buttons' indexes (destructive first, cancel last).
    static constexpr int kSheetTag = 100;
    enum Answer { RateAndReview = 0, Cancel = 1, Continue = 2 };

    ReviewPrompt(UserDefaults &defaults, std::string appVersion, std::string reviewAddress);

    // Run at a start of playback while waitingReview is false: true when the sheet is to be shown.
    bool checkReivew();
    // The sheet was dismissed with the button index; any index but the three answers (such as
    // ui::closedWithoutChoice) changes nothing.
    void answer(int index);
    // Opens the review page with the desktop's URL opener.
    void openReview();
    // Stores the running version: the question is settled for it.
    void saveReview();

    bool waitingReview() const { return waitingReview_; }
    // Cleared when the list reloads from its top level (after a recording or an import).
    void setWaitingReview(bool waiting) { waitingReview_ = waiting; }

    // The sheet's title: "✎ ★★★★★" over the localized introduction.
    static std::string sheetTitle();

private:
    UserDefaults &defaults_;
    std::string appVersion_;
    std::string reviewAddress_;
    bool waitingReview_ = false;
};
