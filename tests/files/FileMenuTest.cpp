// The file list's menus on screen: from the export button through the More menu to a stored
// result, the formats, the outside audio from a picker, and the answers the screen carries out.
#include "files/FileMenuController.h"
#include "platform/core/FileOps.h"
#include "platform/core/LocalizedStrings.h"
#include "platform/core/Paths.h"
#include "platform/ui/Button.h"
#include "platform/ui/View.h"
#include "store/RecordManager.h"
#include "tests/files/Recordings.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// The screen side: a root view, the current record and what the screen was asked to do.
class Screen : public FileMenuHost {
public:
    Screen()
    {
        view.resize(375, 667);
        view.show();
    }
    QWidget *rootView() override { return &view; }
    QRectF questionAnchor(QWidget *&anchorView) override
    {
        anchorView = &view;
        return {300, 620, 44, 44};
    }
    QRectF exportAreaAnchor(QWidget *&anchorView) override
    {
        anchorView = &view;
        return {0, 600, 375, 60};
    }
    void editResultSaved(const RecordItem::Ptr &, const std::string &path) override { saved.push_back(path); }
    menus::Selection selection() override
    {
        menus::Selection selection;
        selection.hasCurrent = record != nullptr;
        selection.format = record ? record->format() : "";
        selection.size = record ? record->size() : 0;
        return selection;
    }
    RecordItem::Ptr currentRecord() override { return record; }
    int selectedRows() override { return 1; }
    void stopPlay() override { ++stops; }
    void perform(menus::Action action) override { performed.push_back(action); }

    QWidget view;
    RecordItem::Ptr record;
    std::vector<std::string> saved;
    std::vector<menus::Action> performed;
    int stops = 0;
};

// Taps the button of the open sheet at index and waits until the sheet has gone.
void choose(FileMenuController &menus, int index)
{
    ActionSheet *sheet = menus.sheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->buttonAtIndex(index), nullptr) << sheet->tag() << " " << index;
    test::tapCenter(sheet->buttonAtIndex(index));
    ASSERT_TRUE(test::runLoopUntil([&] { return menus.sheet() != sheet; }));
}

void waitForJob(FileMenuController &menus)
{
    ASSERT_TRUE(menus.runner().isRunning());
    ASSERT_TRUE(test::runLoopUntil([&] { return !menus.runner().isRunning(); }, std::chrono::minutes(1)));
}

} // namespace

TEST(FileMenuController, FromTheExportButtonThroughMoreToAStoredResult)
{
    Screen screen;
    screen.record = test::recording("memo.wav");
    FileMenuController menus(screen);

    menus.exportAction();
    ASSERT_NE(menus.sheet(), nullptr);
    EXPECT_EQ(menus.sheet()->tag(), 2);
    EXPECT_EQ(menus.sheet()->buttonTitleAtIndex(0), ui::text("Delete"));
    // The desktop sends no messages: its menu leaves "SendMessage" out, and More is index 6.
    EXPECT_EQ(menus.sheet()->buttonTitleAtIndex(5), ui::text("SendEmail"));
    EXPECT_EQ(menus.sheet()->buttonTitleAtIndex(7), ui::text("Cancel"));
    choose(menus, 6); // More
    ASSERT_NE(menus.sheet(), nullptr);
    EXPECT_EQ(menus.sheet()->tag(), 6);
    choose(menus, 5); // Volume
    EXPECT_EQ(menus.sheet()->tag(), 3000);
    choose(menus, 1); // 3x
    EXPECT_EQ(screen.stops, 1) << "playback stops before a job";
    waitForJob(menus);
    EXPECT_EQ(screen.saved, std::vector<std::string>{Paths::join(RecordManager::documentRoot(),
                                                                 "memo~3x" + localized("Volume") + ".wav")});

    // The formats leave out the record's own; M4A is index 2 for a WAV.
    menus.exportAction();
    choose(menus, 6);
    choose(menus, 1);
    ASSERT_EQ(menus.sheet()->tag(), 1);
    EXPECT_EQ(menus.sheet()->buttonTitleAtIndex(0), "MP3");
    EXPECT_EQ(menus.sheet()->buttonTitleAtIndex(3), "M4A");
    EXPECT_EQ(menus.sheet()->cancelButtonIndex(), 7);
    choose(menus, 3);
    waitForJob(menus);
    EXPECT_EQ(screen.saved.back(), Paths::join(RecordManager::documentRoot(), "memo.m4a"));
}

TEST(FileMenuController, TheOutsideAudioComesFromThePickerAndTheScreenCarriesOutItsOwnAnswers)
{
    Screen screen;
    screen.record = test::recording("memo.wav");
    FileMenuController menus(screen);
    test::TempDir outside;
    const std::string music = outside.file("song.ogg");
    ASSERT_TRUE(test::makeMedia("sine=frequency=660:duration=3", {}, music));
    std::vector<FilePicker::Kind> asked;
    FilePicker::setResponder([&](FilePicker::Kind kind, FilePicker::Answer answer) {
        asked.push_back(kind);
        answer(music);
    });

    menus.exportAction();
    choose(menus, 6);
    choose(menus, 2); // Mix
    ASSERT_EQ(menus.sheet()->tag(), 1000);
    choose(menus, 1); // the music library
    ASSERT_TRUE(test::runLoopUntil([&] { return menus.runner().isRunning(); }));
    waitForJob(menus);
    FilePicker::setResponder({});
    EXPECT_EQ(asked, std::vector<FilePicker::Kind>{FilePicker::Kind::MediaLibrary});
    EXPECT_EQ(screen.saved, std::vector<std::string>{Paths::join(RecordManager::documentRoot(),
                                                                 "memo~" + localized("Mix") + ".wav")});

    // Rename, a declined delete and one closed without a choice go to the screen.
    menus.exportAction();
    choose(menus, 1);
    menus.confirmDelete();
    ASSERT_EQ(menus.sheet()->tag(), 0);
    EXPECT_EQ(menus.sheet()->buttonTitleAtIndex(0), ui::text("DeleteRecord"));
    choose(menus, 1);
    menus.confirmDelete();
    menus.hiddenActionSheet();
    ASSERT_TRUE(test::runLoopUntil([&] { return menus.sheet() == nullptr; }));
    test::runLoopFor(std::chrono::milliseconds(10));
    using menus::Action;
    EXPECT_EQ(screen.performed, (std::vector<Action>{Action::Rename, Action::DeclineDelete, Action::DeclineDelete}));

    // The preview player's choices reach the same actions by tag and index.
    menus.processWithTag(2, 3);
    menus.processWithTag(70, 4);
    EXPECT_EQ(screen.performed.back(), Action::SaveToAlbum);
    EXPECT_EQ(screen.performed[screen.performed.size() - 2], Action::OpenIn);
}

TEST(FileMenuController, Screenshots)
{
    // Saved in the test's build folder (tests/files/screenshots) for a look at the layout.
    QDir().mkpath("screenshots");
    Screen screen;
    screen.record = test::recording("memo.wav");
    FileMenuController menus(screen);
    menus.exportAction();
    test::runLoopFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(screen.view.grab().save("screenshots/file-menu.png"));
    choose(menus, 6);
    test::runLoopFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(screen.view.grab().save("screenshots/more-menu.png"));
    menus.hiddenActionSheet();
    ASSERT_TRUE(test::runLoopUntil([&] { return menus.sheet() == nullptr; }));

    auto *overlay = new ProgressOverlay(&screen.view);
    overlay->setMode(ProgressDisplay::Mode::Determinate);
    overlay->setLabelText(ui::text("TapToCancel"));
    overlay->setProgress(0.4f);
    overlay->show();
    test::runLoopFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(screen.view.grab().save("screenshots/job-overlay-40.png"));
    overlay->hideAfterDelay(0);
    ASSERT_TRUE(test::runLoopUntil([&] { return screen.view.findChildren<ProgressOverlay *>().isEmpty(); }));
}
