// The file list screen in the app: the real list after launch, its levels, and screenshots.
#include "tests/fakes/FakeCloudProvider.h"
#include "tests/shell/ShellFixture.h"
#include "tests/store/StoreFixtures.h"

namespace {

class FileListScreenTest : public ShellTest {
protected:
    // Shows the list page and waits for its level to load.
    void showList()
    {
        root()->navViewWithIndex(1);
        ASSERT_TRUE(test::runLoopUntil([&] { return root()->isLoading() && !files()->current()->hud(); }));
        test::runLoopFor(std::chrono::milliseconds(20));
    }

    void waitForLevel(size_t levels)
    {
        ASSERT_TRUE(test::runLoopUntil([&] {
            return files()->viewControllers().size() == levels && files()->current()->isLoading() &&
                   !files()->current()->hud() && files()->current()->model().groupList().has_value();
        }));
        test::runLoopFor(std::chrono::milliseconds(20));
    }

    void screenshot(const std::string &name)
    {
        QDir().mkpath("screenshots");
        window()->grab().save(QString::fromStdString("screenshots/" + name + ".png"));
    }
};

} // namespace

TEST_F(FileListScreenTest, ScreenshotsOfTheListWithACollapsedSectionAndASearchResult)
{
    test::TempDir container;
    test::makeTree(container.path(), {{"Documents/Cloud memo.wav", 10}});
    CloudProvider::setShared(std::make_shared<FakeCloudProvider>(container.path()));
    test::makeTree(RecordManager::documentRoot(), {{"Lecture.wav", 4000},
                                                  {"Team meeting.mp3", 2000},
                                                  {"Interviews/"},
                                                  {"Interviews/Meeting with Ann.m4a", 3000},
                                                  {"Voice memo.amr", 1000}});
    for (const std::string device : {"phone667", "pad"}) {
        UserDefaults::shared().setString("SupportOrientation", "Portrait");
        if (device == "phone667")
            launch(device);
        else
            replaceRoot(device);
        showList();
        ASSERT_EQ(files()->current()->tableView()->numberOfSections(), 2);
        screenshot("list-" + device);

        files()->current()->hiddenSection(1);
        test::runLoopFor(std::chrono::milliseconds(20));
        EXPECT_EQ(files()->current()->tableView()->numberOfRowsInSection(1), 0);
        screenshot("list-collapsed-" + device);
        files()->current()->hiddenSection(1);

        files()->fileListTableViewControllerSearchWithKey(files()->current(), "meeting");
        waitForLevel(2);
        screenshot("list-search-" + device);
        files()->back();
    }
}
