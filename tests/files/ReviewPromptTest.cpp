// The rate-and-review question: once per version, never at the first start of playback, back
// after "Continue", settled by the two other answers, asked again after an update.
#include "files/ReviewPrompt.h"
#include "platform/ui/ClosedWithoutChoice.h"
#include "platform/core/SettingsKeys.h"
#include "platform/core/UserDefaults.h"
#include "tests/fakes/FakeUrlOpener.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

class ReviewPromptTest : public testing::Test {
protected:
    // The stored answer under IsReviewed: "Waiting" while the prompt should ask, or the version
    // string once an answer has settled it.
    std::optional<std::string> stored() const { return defaults_.stringForKey(SettingsKeys::IsReviewed); }

    test::TempDir dir_;
    // Declared after dir_ because members are built in declaration order and this one needs the
    // directory's file path.
    UserDefaults defaults_{dir_.file("Preferences.plist")};
    // The tests read opened from this to see which URLs the prompt asked to open.
    FakeUrlOpener &opener_ = FakeUrlOpener::install();
};

} // namespace

TEST_F(ReviewPromptTest, TheFirstPlayOnlyWaitsALaterOneAsksUntilSettled)
{
    ReviewPrompt prompt(defaults_, "1.0", "https://example.org/review");
    // The first check on a fresh install does not ask, but it stores "Waiting" so that a later
    // check will.
    EXPECT_FALSE(prompt.checkReivew()); // fresh install
    EXPECT_EQ(stored(), "Waiting");
    EXPECT_TRUE(prompt.waitingReview()); // the screen skips the check for the rest of this launch

    // A second ReviewPrompt on the same defaults stands for the next launch, which finds "Waiting"
    // and asks.
    ReviewPrompt nextLaunch(defaults_, "1.0", "https://example.org/review");
    EXPECT_TRUE(nextLaunch.checkReivew());
    nextLaunch.answer(ReviewPrompt::Continue);
    EXPECT_EQ(stored(), "Waiting");
    // Closing the question without a choice counts like Continue and keeps "Waiting".
    nextLaunch.answer(ui::closedWithoutChoice);
    EXPECT_EQ(stored(), "Waiting");
    EXPECT_TRUE(nextLaunch.checkReivew()); // asked again in the same launch
    EXPECT_TRUE(opener_.opened.empty());
}

TEST_F(ReviewPromptTest, EachAnswerStoresWhatItShould)
{
    struct Case {
        int index;
        std::optional<std::string> after;
        size_t opened;
    };
    // RateAndReview stores the running version "2.1" and opens the review URL once, Cancel stores
    // "2.1" without opening anything, and Continue keeps "Waiting". So only Continue lets the
    // final check ask again.
    for (const Case &c : std::vector<Case>{{ReviewPrompt::RateAndReview, "2.1", 1},
                                           {ReviewPrompt::Cancel, "2.1", 0},
                                           {ReviewPrompt::Continue, "Waiting", 0}}) {
        SCOPED_TRACE(c.index);
        // Reset before each case, because the previous case has changed the stored value.
        defaults_.setString(SettingsKeys::IsReviewed, "Waiting");
        opener_.opened.clear();
        ReviewPrompt prompt(defaults_, "2.1", "https://example.org/review");
        ASSERT_TRUE(prompt.checkReivew());
        prompt.answer(c.index);
        EXPECT_EQ(stored(), c.after);
        ASSERT_EQ(opener_.opened.size(), c.opened);
        if (c.opened) {
            EXPECT_EQ(opener_.opened.front(), "https://example.org/review");
        }
        EXPECT_EQ(prompt.checkReivew(), c.after == "Waiting");
    }
}

TEST_F(ReviewPromptTest, AnUpdateStartsTheCycleAgain)
{
    defaults_.setString(SettingsKeys::IsReviewed, "1.0");
    ReviewPrompt settled(defaults_, "1.0", "https://example.org/review");
    EXPECT_FALSE(settled.checkReivew());
    EXPECT_EQ(stored(), "1.0");

    // The stored "1.0" is not the running "1.1", so the check resets to "Waiting" without asking,
    // as on a fresh install.
    ReviewPrompt updated(defaults_, "1.1", "https://example.org/review");
    EXPECT_FALSE(updated.checkReivew());
    EXPECT_EQ(stored(), "Waiting");
}
