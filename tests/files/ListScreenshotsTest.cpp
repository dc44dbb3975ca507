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

    // The visible controls of the bar and the floating row lie inside the window and do not
    // overlap each other beyond the one-point shared borders of the row's cells.
    void checkControlsApart(const std::string &name)
    {
        std::vector<std::pair<std::string, QRect>> shown;
        const std::pair<const char *, QWidget *> controls[] = {
            {"back", files()->backButton()},      {"export", files()->exportButton()},
            {"skip back", files()->minusSecButton()}, {"skip forward", files()->plusSecButton()},
            {"play", files()->playButton()},      {"pause", files()->pauseButton()},
            {"speed", files()->speedButton()},    {"loop", files()->loopButton()},
            {"earpiece", files()->speakerButton()}, {"edit", files()->editButton()},
            {"slider", files()->playSlider()},
        };
        for (const auto &[label, control] : controls) {
            if (!control || !control->isVisibleTo(window()))
                continue;
            const QRect frame(control->mapTo(window(), QPoint(0, 0)), control->size());
            // The floating row's outer cells reach one or two points past the edges, by design.
            EXPECT_TRUE(window()->rect().adjusted(-2, 0, 2, 0).contains(frame)) << name << ": " << label << " leaves the window";
            for (const auto &[other, otherFrame] : shown)
                EXPECT_LE(frame.intersected(otherFrame).width(), 2) << name << ": " << label << " over " << other;
            shown.emplace_back(label, frame);
        }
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
