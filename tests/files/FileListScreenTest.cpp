// The file list screen in the app: the real list after launch, its levels, and screenshots.
#include "platform/ui/SearchBar.h"
#include "platform/ui/Button.h"
#include "tests/fakes/FakeCloudProvider.h"
#include "tests/shell/ShellFixture.h"
#include "tests/store/StoreFixtures.h"

#include <QLineEdit>
#include <QTest>

namespace {

class FileListScreenTest : public ShellTest {
protected:
    // Shows the list page and waits for its level to load.
    void showList()
    {
        // Index 1 of the root's navigation is the file list page.
        root()->navViewWithIndex(1);
        // The wait ends once files()->isLoading() reports true and the current level shows no hud,
        // then the loop runs 20 ms more; an ASSERT failing here returns from showList only, and
        // the test goes on.
        ASSERT_TRUE(test::runLoopUntil([&] { return files()->isLoading() && !files()->current()->hud(); }));
        test::runLoopFor(std::chrono::milliseconds(20));
    }
};

} // namespace

TEST_F(FileListScreenTest, ScreenshotsOfTheListWithACollapsedSectionAndASearchResult)
{
    test::TempDir container;
    test::makeTree(container.path(), {{"Documents/Cloud memo.wav", 10}});
    // The cloud container holds one recording, which gives the top level its second section.
    CloudProvider::setShared(std::make_shared<FakeCloudProvider>(container.path()));
    test::makeTree(RecordManager::documentRoot(), {{"Lecture.wav", 4000},
                                                  {"Team meeting.mp3", 2000},
                                                  {"Interviews/"},
                                                  {"Interviews/Meeting with Ann.m4a", 3000},
                                                  {"Voice memo.amr", 1000}});
    // The first round launches the app as the phone; the second replaces the root with the pad
    // layout, and the orientation setting is written before each.
    for (const std::string device : {"phone667", "pad"}) {
        UserDefaults::shared().setString("SupportOrientation", "Portrait");
        if (device == "phone667")
            launch(device);
        else
            replaceRoot(device);
        showList();
        // Two sections: the local Documents and the cloud container.
        ASSERT_EQ(files()->current()->tableView()->numberOfSections(), 2);
        test::screenshot(window(), "list-" + device);

        // The collapse goes through the session, and the table reads its counts from the session,
        // so section 1 shows zero rows once the loop has run.
        files()->current()->session().hiddenSection(1);
        test::runLoopFor(std::chrono::milliseconds(20));
        EXPECT_EQ(files()->current()->tableView()->numberOfRowsInSection(1), 0);
        test::screenshot(window(), "list-collapsed-" + device);
        files()->current()->session().hiddenSection(1);

        // The search opens a second level on the stack; back() pops it so the next round starts
        // again at the top level.
        files()->fileListTableViewControllerSearchWithKey(files()->current(), "meeting");
        waitForLevel(2);
        test::screenshot(window(), "list-search-" + device);
        files()->back();
    }
}

// The top level's search bar as the user types in it: editing shows its Cancel in the Wi-Fi
// button's place, Cancel empties it and gives the keyboard up, and Return searches the text on a
// new level, the bar emptied.
TEST_F(FileListScreenTest, TheSearchBarSearchesOnANewLevelAndCancelEmptiesIt)
{
    // Only "Team meeting.wav" holds "MEET" when case is ignored, so the search level should list
    // exactly one row.
    test::makeTree(RecordManager::documentRoot(), {{"Team meeting.wav", 10}, {"Lecture.wav", 10}});
    launch();
    showList();
    SearchBar *bar = files()->current()->searchBar();
    ASSERT_TRUE(bar);
    Button *wifi = files()->current()->wifiButton();
    // A compact summary of the bar: focus, whether Cancel shows, whether the Wi-Fi button shows,
    // and the text in quotes.
    const auto state = [&] {
        return std::string(bar->isFirstResponder() ? "editing" : "idle") + (bar->showsCancelButton() ? " cancel" : "") +
               (wifi->isVisible() ? " wifi" : "") + " \"" + bar->text().toStdString() + "\"";
    };
    EXPECT_EQ(state(), "idle wifi \"\"");
    test::tapCenter(bar->field());
    EXPECT_EQ(state(), "editing cancel \"\"");
    QTest::keyClicks(bar->field(), "lec");
    EXPECT_EQ(state(), "editing cancel \"lec\"");
    // Cancel must empty the text, give up focus and bring the Wi-Fi button back without opening a
    // level, so one view controller remains.
    test::tapCenter(bar->cancelButton());
    EXPECT_EQ(state(), "idle wifi \"\"");
    EXPECT_EQ(files()->viewControllers().size(), 1u);

    test::tapCenter(bar->field());
    QTest::keyClicks(bar->field(), "MEET");
    QTest::keyClick(bar->field(), Qt::Key_Return);
    waitForLevel(2);
    EXPECT_EQ(files()->current()->session().model().searchKey(), std::optional<std::string>("MEET"));
    ASSERT_EQ(files()->current()->tableView()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(files()->current()->session().model().itemWithIndexPath({0, 0})->filename(), "Team meeting.wav");
    // bar is still the top level's bar captured before the search, so this checks that Return left
    // that bar emptied and idle.
    EXPECT_EQ(state(), "idle wifi \"\"");
}
