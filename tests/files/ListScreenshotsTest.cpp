// Screenshots of the list screen for every device profile, into screenshots/ of the working
// directory (the build tree under ctest): the top level with a recording selected, a folder
// level with a recording playing, and editing mode with two rows selected. Each shot also
// checks what a look at it would: every bar control inside the window and clear of the others.
#include "files/PreviewPresenter.h"
#include "tests/files/ListScreenFixture.h"

namespace {

class ListScreenshotsTest : public ListScreenTest {
protected:
    void shoot(const std::string &name)
    {
        test::runLoopFor(std::chrono::milliseconds(20));
        QDir().mkpath("screenshots");
        window()->grab().save(QString::fromStdString("screenshots/list-" + name + ".png"));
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
        test::tapCenter(files()->backButton());
        waitForLevel(1);

        test::tapCenter(files()->editButton());
        touchRow("Team meeting.wav");
        touchRow("Café notes ü.wav");
        shoot(std::string(p.name) + "-editing");
        test::tapCenter(files()->editButton());
    }
}

} // namespace
