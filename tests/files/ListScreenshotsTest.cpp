// Screenshots of the list screen for every device profile, into screenshots/ of the working
// directory (the build tree under ctest): the top level with a recording selected, a folder
// level with a recording playing, and editing mode with two rows selected. Each shot also
// checks what a look at it would: every bar control inside the window and clear of the others.
#include "files/PreviewPresenter.h"
#include "platform/ui/SearchBar.h"
#include "tests/files/ListScreenFixture.h"

#include <QScrollBar>

namespace {

class ListScreenshotsTest : public ListScreenTest {
protected:
    void shoot(const std::string &name, bool controlsApart = true)
    {
        test::runLoopFor(std::chrono::milliseconds(20));
        QDir().mkpath("screenshots");
        window()->grab().save(QString::fromStdString("screenshots/list-" + name + ".png"));
        if (controlsApart)
            checkControlsApart(name);
    }

    // The visible controls of the bar and the floating row lie inside the window and apart.
    void checkControlsApart(const std::string &name)
    {
        EXPECT_EQ(test::layoutFaults(window(), listControls(), listOverhang, listOverhang), std::vector<std::string>{}) << name;
    }
};

TEST_F(ListScreenshotsTest, EveryProfileAtTheTopInAFolderAndInEditingMode)
{
    struct Profile {
        const char *device;
        const char *orientation;
        const char *name;
    };
    const Profile profiles[] = {{"phone568", "Portrait", "phone568"}, {"phone667", "Portrait", "phone667"},
                                {"phone736", "Portrait", "phone736"}, {"pad", "Portrait", "pad-portrait"},
                                {"pad", "Landscape", "pad-landscape"}};
    bool launched = false;
    for (const Profile &p : profiles) {
        SCOPED_TRACE(p.name);
        setDefault("SupportOrientation", p.orientation);
        if (!launched) {
            launchWith({"Interviews/", "Interviews/Ann about the archive.wav", "Interviews/Ben.wav",
                        "Lecture on acoustics.wav", "Team meeting.wav", "Café notes ü.wav"},
                       {"Team meeting.wav"}, p.device);
            launched = true;
        } else {
            replaceRoot(p.device);
            root()->navViewWithIndex(1);
            waitForLevel(1);
        }
        // The review question would come at the second start of playback.
        files()->previewPresenter().review().setWaitingReview(true);
        touchRow("Lecture on acoustics.wav");
        shoot(std::string(p.name) + "-top");

        touchRow("Interviews");
        waitForLevel(2);
        touchRow("Ben.wav", true);
        shoot(std::string(p.name) + "-folder");
        test::tapCenter(files()->bar().backButton());
        waitForLevel(1);

        test::tapCenter(files()->bar().editButton());
        touchRow("Team meeting.wav");
        touchRow("Café notes ü.wav");
        shoot(std::string(p.name) + "-editing");
        test::tapCenter(files()->bar().editButton());
    }
}

// A list longer than the window, at every profile and in windows resized smaller and larger:
// scrolled to its end, the last row ends above the floating row and the bar; searching, the
// search bar's Cancel lies wholly inside the list, beside the scroll bar.
TEST_F(ListScreenshotsTest, ALongListEndsAboveTheControlsAndCancelShowsWhole)
{
    struct Case {
        const char *device;
        QSize window; // empty for the profile's size
        const char *name;
        // The pad's bar keeps its controls at their places in a window narrower than the screen
        // and hides what does not fit by its own rule (speed and loop at 438 points or less,
        // the skip buttons at 320 or less), so a narrow pad window's bar is not checked here.
        bool controlsApart;
    };
    const Case cases[] = {{"phone568", {}, "phone568", true},
                          {"phone667", {}, "phone667", true},
                          {"phone667", {560, 760}, "phone667-560x760", true},
                          {"phone736", {}, "phone736", true},
                          {"pad", {}, "pad", true},
                          {"pad", {400, 700}, "pad-400x700", false},
                          {"pad", {320, 568}, "pad-320x568", false}};
    std::vector<std::string> names;
    for (int i = 1; i <= 16; ++i)
        names.push_back("Memo number " + std::to_string(100 + i) + ".wav");
    setDefault("SupportOrientation", "Portrait");
    bool launched = false;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!launched) {
            launchWith(names, {}, c.device);
            launched = true;
        } else {
            replaceRoot(c.device);
            root()->navViewWithIndex(1);
            waitForLevel(1);
        }
        if (!c.window.isEmpty()) {
            window()->resize(c.window);
            test::runLoopFor(std::chrono::milliseconds(50));
        }
        TableView *table = files()->current()->tableView();
        table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
        shoot(std::string(c.name) + "-end", c.controlsApart);
        const QRect last = table->rectForRowAtIndexPath({0, table->numberOfRowsInSection(0) - 1})
                               .translated(0, -table->verticalScrollBar()->value());
        const int lastBottom = table->viewport()->mapTo(window(), last.bottomLeft()).y();
        int controlsTop = files()->bar().bottomView()->mapTo(window(), QPoint(0, 0)).y();
        for (QWidget *control : files()->view()->findChildren<Button *>(Qt::FindDirectChildrenOnly))
            if (control->isVisibleTo(window()))
                controlsTop = std::min(controlsTop, control->mapTo(window(), QPoint(0, 0)).y());
        EXPECT_LE(lastBottom, controlsTop + 1) << "the last row ends above the controls";

        table->verticalScrollBar()->setValue(0);
        SearchBar *search = files()->current()->searchBar();
        ASSERT_TRUE(search);
        test::tapCenter(search->field());
        ASSERT_TRUE(search->showsCancelButton());
        shoot(std::string(c.name) + "-search", c.controlsApart);
        const QRect cancel(search->cancelButton()->mapTo(table->viewport(), QPoint(0, 0)),
                           search->cancelButton()->size());
        EXPECT_TRUE(table->viewport()->rect().contains(cancel)) << "Cancel inside the list";
        test::tapCenter(search->cancelButton());
        EXPECT_FALSE(search->showsCancelButton());
    }
}

} // namespace
