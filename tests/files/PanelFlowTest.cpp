// The join and mix panels and the folder picker opened from the file list screen of the launched
// app: the jobs they start on real recordings, the move into the chosen folder, new folders made
// on the way, and a popover closed without a choice.
#include "files/EditJobRunner.h"
#include "files/PanelPresenter.h"
#include "files/PanelTable.h"
#include "files/FileListActions.h"
#include "files/ZelStepperControl.h"
#include "platform/audio/WavFile.h"
#include "platform/core/FileOps.h"
#include "platform/core/LocalizedStrings.h"
#include "platform/ui/Popover.h"
#include "tests/fakes/FakeCloudProvider.h"
#include "tests/shell/ShellFixture.h"
#include "tests/store/StoreFixtures.h"

#include <QLineEdit>
#include <QtTest/QTest>
#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>

namespace {

// Sample rate used both to make the tones and to read results back, so seconds times rate gives a
// sample index; for example, 1.5 s is 66150 samples.
constexpr int rate = 44100;

// The amplitude of one frequency in the samples (a single-bin DFT).
double amplitudeAt(const std::vector<int16_t> &samples, double frequency)
{
    // Correlates the samples with a cosine and a sine at the frequency. Twice the magnitude of the
    // sums over the count is the tone's peak in sample units, and dividing by 32768 puts full
    // scale at 1.0. A tone peaking at 16384 over many whole cycles gives about 0.5.
    double re = 0, im = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const double phase = 2 * std::numbers::pi * frequency * double(i) / rate;
        re += samples[i] * std::cos(phase);
        im += samples[i] * std::sin(phase);
    }
    return 2 * std::hypot(re, im) / double(samples.size()) / 32768.0;
}

std::vector<int16_t> span(const std::vector<int16_t> &samples, double from, double to)
{
    // Copies the samples between two times in seconds. For example, 0.2 to 1.8 gives indices 8820
    // to 79380. The iterators are not clamped, so both times must lie within the samples' length.
    return {samples.begin() + long(from * rate), samples.begin() + long(to * rate)};
}

// Names of one picker section in its order, compared against the sections a move must offer.
std::vector<std::string> displayNames(const RecordItem::List &items)
{
    std::vector<std::string> names;
    for (const auto &item : items)
        names.push_back(item->displayFilemame());
    return names;
}

// Every path under Documents, recursive and sorted. Two listings are equal only when the set of
// paths is the same; file contents are not compared.
std::vector<std::string> documentsListing()
{
    std::vector<std::string> paths;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(RecordManager::documentRoot()))
        paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Fixture for the panel flows: tones in Documents, the list page shown, and helpers that drive the
// export menu, the editing selection and the folder picker.
class PanelFlowTest : public ShellTest {
protected:
    // Tones of the given pitches and lengths in Documents, then the app on its list page.
    void launchWithTones(const std::vector<std::pair<int, double>> &pitchesAndSeconds,
                         const std::vector<std::string> &folders = {}, const std::string &device = "phone667")
    {
        // Each tone is named by its pitch: {600, 1.5} makes 600.wav holding 1.5 s of 600 Hz,
        // 16-bit mono at 44.1 kHz with its volume raised by 2.4. The tests later parse the pitch
        // back out of the file name to know which tone a row holds.
        for (const auto &[pitch, seconds] : pitchesAndSeconds)
            ASSERT_TRUE(test::makeMedia("sine=frequency=" + std::to_string(pitch) + ":duration=" + std::to_string(seconds),
                                        {"-af", "volume=2.4", "-ar", "44100", "-ac", "1", "-c:a", "pcm_s16le"},
                                        test::documents(std::to_string(pitch) + ".wav")));
        for (const auto &folder : folders)
            std::filesystem::create_directories(test::documents(folder));
        launch(device);
        // Made before any test saves a grab into it.
        std::filesystem::create_directories("screenshots");
        root()->navViewWithIndex(1);
        // Rows are read or selected only after this: isLoading set on the list page and no overlay
        // on the current level.
        ASSERT_TRUE(test::runLoopUntil([&] { return files()->isLoading() && !files()->current()->hud(); }));
    }

    PanelPresenter &panels() { return files()->actions().panels(); }
    EditJobRunner &runner() { return files()->actions().runner(); }

    // The export button's menu for the selection, answered with the button at index.
    void chooseFromFileMenu(int index)
    {
        // The sheet is answered by dismissWithClickedButtonIndex rather than a tap, so the entry
        // chosen depends only on the index. The QPointer turns null once the sheet is destroyed,
        // which ends the wait.
        files()->bar().exportAction();
        QPointer<ActionSheet> sheet = files()->actions().menus().sheet();
        ASSERT_NE(sheet, nullptr);
        sheet->dismissWithClickedButtonIndex(index, false);
        ASSERT_TRUE(test::runLoopUntil([&] { return sheet.isNull(); }));
    }

    // Editing mode with the rows of these names selected.
    void selectInEditing(const std::vector<std::string> &names)
    {
        FileListTableViewController *level = files()->current();
        // Editing mode is entered only when it is off, so a second call keeps it on.
        if (!level->tableView()->isEditing())
            files()->bar().editAction();
        // Earlier selections are cleared first so that only the named rows end up selected.
        for (const IndexPath &indexPath : level->tableView()->indexPathsForSelectedRows())
            level->tableView()->deselectRow(indexPath);
        // Only the first section is searched. A name not found there leaves the count short and
        // fails the assertion below.
        for (int row = 0; row < level->numberOfRowsInSection(0); ++row)
            if (std::count(names.begin(), names.end(), level->session().model().itemWithIndexPath({0, row})->filename()))
                level->tableView()->selectRow({0, row});
        ASSERT_EQ(level->tableView()->indexPathsForSelectedRows().size(), names.size());
    }

    // Adds a folder of that name to the Documents side of the open folder picker.
    void addFolder(const QString &name)
    {
        FolderViewController *picker = panels().folderViewController();
        // The header of the picker's first section opens the name dialog. Button 1 confirms the
        // name, and the wait ends once the alert is destroyed, whether the folder was made or
        // refused.
        test::tapCenter(picker->tableView()->sections()[0].header);
        ASSERT_NE(picker->inputAlert(), nullptr);
        picker->inputAlert()->textField()->setText(name);
        QPointer<AlertView> alert = picker->inputAlert();
        alert->dismissWithClickedButtonIndex(1);
        ASSERT_TRUE(test::runLoopUntil([&] { return alert.isNull(); }));
    }

    std::vector<std::string> selectedNames() const
    {
        std::vector<std::string> names;
        FileListTableViewController *level = files()->current();
        for (const IndexPath &indexPath : level->tableView()->indexPathsForSelectedRows())
            names.push_back(level->session().model().itemWithIndexPath(indexPath)->filename());
        // Sorted so that comparisons do not depend on the order in which rows were selected.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Taps the header (OK) of the open panel's table and waits for the job's result in Documents,
    // read back at 44.1 kHz.
    std::vector<int16_t> okAndResult(PanelTable *table, const std::string &resultName)
    {
        // Lets pending events run before the header is tapped.
        test::runLoopFor(std::chrono::milliseconds(10));
        test::tapCenter(table->sections()[0].header);
        // The job counts as done once the popover is gone, the runner is idle and the list's
        // current item is the result by name. A minute allows for slow machines.
        EXPECT_TRUE(test::runLoopUntil([&] { return !panels().popover() && !runner().isRunning() &&
                                                    files()->currentItem() &&
                                                    files()->currentItem()->filename() == resultName; },
                                       std::chrono::seconds(60)))
            << "the result is listed and selected";
        std::vector<int16_t> samples;
        std::string error;
        // The file is read at the same rate the tones were made at, so a sample count divided by
        // rate is seconds.
        EXPECT_TRUE(WavFile::read(test::documents(resultName), rate, samples, &error)) << error;
        return samples;
    }
};

// The editing menu of two or more files: 0 Delete, 1 MoveTo, 2 JoinAction, 3 MixAction.
constexpr int moveButton = 1, joinButton = 2, mixButton = 3;

TEST_F(PanelFlowTest, JoinOfThreeTonesInTheOrderMadeInThePanel)
{
    // Distinct pitches and lengths (300 Hz for 1 s, 600 for 1.5, 1200 for 2) let each part of the
    // joined file be identified by frequency and located by time.
    const std::map<int, double> seconds = {{300, 1.0}, {600, 1.5}, {1200, 2.0}};
    launchWithTones({seconds.begin(), seconds.end()});
    selectInEditing({"300.wav", "600.wav", "1200.wav"});
    chooseFromFileMenu(joinButton);
    UnionViewController *panel = panels().unionViewController();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panels().popover(), nullptr);
    EXPECT_EQ(panel->view()->size(), QSize(355, 368));
    window()->grab().save("screenshots/join-over-list.png");

    // The last row's reorder control dragged to the top.
    RecordItem::List order = panel->itemList();
    ASSERT_EQ(order.size(), 3u);
    // The point 340, 22 of the third row is taken as its reorder control. Releasing two row
    // heights higher puts that row at the top.
    QWidget *control = panel->tableView()->sections()[0].rows[2]->childAt(340, 22);
    ASSERT_NE(control, nullptr);
    QTest::mousePress(control, Qt::LeftButton, {}, QPoint(20, 22));
    QTest::mouseRelease(control, Qt::LeftButton, {}, QPoint(20, 22 - 2 * UnionViewController::rowHeight));
    // Rotating left by two gives the expected order: [a, b, c] becomes [c, a, b].
    std::rotate(order.begin(), order.begin() + 2, order.end());
    ASSERT_EQ(panel->itemList(), order);

    // The result is named after the first row's stem: a first row 1200.wav gives 1200~, then the
    // localized Join word, then .wav.
    const std::string base = std::filesystem::path(order[0]->filename()).stem().string();
    const auto samples = okAndResult(panel->tableView(), base + "~" + localized("Join") + ".wav");
    // The joined length is the sum of the parts, 4.5 s, within 10 ms.
    EXPECT_NEAR(double(samples.size()) / rate, 1.0 + 1.5 + 2.0, 0.01);
    // Walks the parts in panel order. Each part's middle, trimmed by 0.1 s at both ends to skip
    // the seams, must measure within 1% of its pitch. at advances by each part's length: an order
    // of 2, 1 and 1.5 s parts gives starts of 0, 2 and 3.
    double at = 0;
    for (const auto &record : order) {
        const int pitch = std::stoi(record->filename());
        const double length = seconds.at(pitch);
        EXPECT_NEAR(test::measuredFrequency(span(samples, at + 0.1, at + length - 0.1), rate, 1), pitch, pitch * 0.01)
            << record->filename() << " at " << at;
        at += length;
    }
    EXPECT_EQ(panels().unionViewController(), nullptr) << "released with its popover";
}

TEST_F(PanelFlowTest, MixTakesEachRowsStepperVolume)
{
    launchWithTones({{500, 2.0}, {700, 2.0}});
    selectInEditing({"500.wav", "700.wav"});
    chooseFromFileMenu(mixButton);
    MergerViewController *panel = panels().mergerViewController();
    ASSERT_NE(panel, nullptr);
    // The second row at 50 %, by its "-" half.
    ZelStepperControl *stepper = panel->cellForRow(1)->stepper();
    // Five taps on the stepper's left part bring the second row from 1.0 to 0.5, which the next
    // assertion checks; that makes each tap a 0.1 step.
    for (int i = 0; i < 5; ++i)
        test::tap(window(), stepper->mapTo(window(), QPoint(10, stepper->height() / 2)));
    ASSERT_EQ(panel->paramList(), (std::vector<float>{1.0f, 0.5f}));
    window()->grab().save("screenshots/mix-over-list.png");

    const RecordItem::List rows = panel->itemList();
    // The mix is named after the first row's stem, and that row is the one left at full volume.
    const std::string loudest = std::filesystem::path(rows[0]->filename()).stem().string();
    const auto mixed = okAndResult(panel->tableView(), loudest + "~" + localized("Mix") + ".wav");
    // Both tones last 2 s, so the mix lasts 2 s too.
    EXPECT_NEAR(double(mixed.size()) / rate, 2.0, 0.01);
    // The middle 1.6 s leave out the ends. Each row's pitch is measured there, and at volume 0.5
    // the ratio of half to full must be 0.5 within 0.02.
    const auto middle = span(mixed, 0.2, 1.8);
    const double full = amplitudeAt(middle, std::stoi(rows[0]->filename()));
    const double half = amplitudeAt(middle, std::stoi(rows[1]->filename()));
    // Requiring the full-volume tone to be clearly present keeps the ratio meaningful.
    EXPECT_GT(full, 0.05);
    EXPECT_NEAR(half / full, 0.5, 0.02);
}

TEST_F(PanelFlowTest, MoveThroughThePickerTakesTheSelectionIntoTheFolder)
{
    test::TempDir container;
    std::filesystem::create_directories(container.file("Documents"));
    // A fake cloud provider over a temporary container with its own Documents folder gives the
    // picker a second section, the cloud root.
    CloudProvider::setShared(std::make_shared<FakeCloudProvider>(container.path()));
    launchWithTones({{300, 0.5}, {600, 0.5}, {900, 0.5}}, {"Target"});
    RecordManager &store = RecordManager::shared();
    // Prefixes of the unread keys: the localized App name on the local side and the localized
    // iCloud name on the cloud side.
    const std::string app = localized("App"), cloud = localized("iCloud");
    const struct {
        std::vector<std::string> selection;
        int menuButton;
        // What the picker offers, per section; the row chosen.
        std::vector<std::vector<std::string>> offered;
        IndexPath chosen;
        RecordItem::Ptr folder;
        std::string directory;
        std::string keyPrefix;
    } moves[] = {
        {{"300.wav", "900.wav"}, moveButton, {{"Target"}, {"/"}}, {0, 0}, test::childNamed(store.localRoot(), "Target"),
         test::documents("Target"), test::key({app, "Target"})},
        // One file: 0 Delete, 1 Rename, 2 MoveTo.
        {{"600.wav"}, 2, {{"Target"}, {"/"}}, {1, 0}, store.cloudRoot(), container.file("Documents"), cloud},
    };
    // The moves run one after the other on the same launch. The first takes 300 and 900 into
    // Target, which leaves 600 for the second, into the cloud root through the one-file menu.
    for (const auto &move : moves) {
        selectInEditing(move.selection);
        chooseFromFileMenu(move.menuButton);
        FolderViewController *picker = panels().folderViewController();
        ASSERT_NE(picker, nullptr);
        std::vector<std::vector<std::string>> offered;
        for (const auto &section : picker->picker().groupList())
            offered.push_back(displayNames(section));
        ASSERT_EQ(offered, move.offered) << "the selection's own folder is left out";
        window()->grab().save("screenshots/move-picker-over-list.png");
        test::runLoopFor(std::chrono::milliseconds(10));
        test::tapCenter(picker->tableView()->sections()[move.chosen.section].rows[move.chosen.row]);
        // Done once the popover has gone and the current level shows no overlay.
        ASSERT_TRUE(test::runLoopUntil([&] { return !panels().popover() && !files()->current()->hud(); }));

        // Marks are read once after each move. Every moved file must be gone from Documents and
        // present at its destination, both on disk and in the store's tree. Its key under the new
        // prefix must exist in memory and in the marks file.
        const auto marks = test::marksOnDisk();
        for (const auto &name : move.selection) {
            EXPECT_TRUE(FileOps::exists(Paths::join(move.directory, name))) << name;
            EXPECT_FALSE(FileOps::exists(test::documents(name))) << name;
            EXPECT_NE(test::childNamed(move.folder, name), nullptr) << name;
            EXPECT_EQ(test::childNamed(store.localRoot(), name), nullptr) << name;
            EXPECT_EQ(store.readDict().count(test::key({move.keyPrefix, name})), 1u) << "unread in its new place";
            EXPECT_EQ(marks.count(test::key({move.keyPrefix, name})), 1u) << name << " written with the move";
        }
    }
}

TEST_F(PanelFlowTest, NewFolderKeepsTheSelectionARefusedOneKeepsEverything)
{
    launchWithTones({{300, 0.5}, {600, 0.5}}, {"Old"});
    // The selection holds both a folder, Old, and a recording.
    selectInEditing({"Old", "600.wav"});
    panels().moveTo();
    FolderViewController *picker = panels().folderViewController();
    ASSERT_NE(picker, nullptr);

    // "Inbox" is refused: nothing on disk, the picker, the popover and the selection unchanged.
    const auto before = documentsListing();
    test::runLoopFor(std::chrono::milliseconds(10));
    addFolder("Inbox");
    // Inbox is refused, so the path listing is unchanged and the popover and the selection stay as
    // they were.
    EXPECT_EQ(documentsListing(), before);
    EXPECT_EQ(picker->tableView()->sections()[0].rows.size(), 0u) << "neither \"/\" nor Old";
    EXPECT_NE(panels().popover(), nullptr);
    EXPECT_EQ(selectedNames(), (std::vector<std::string>{"600.wav", "Old"}));

    // A new folder comes first among the root's folders; the same records stay selected.
    addFolder("New");
    EXPECT_TRUE(FileOps::isDirectory(test::documents("New")));
    ASSERT_EQ(displayNames(picker->picker().groupList()[0]), (std::vector<std::string>{"New"}));
    EXPECT_NE(panels().popover(), nullptr) << "open for the new folder to be chosen";
    EXPECT_EQ(selectedNames(), (std::vector<std::string>{"600.wav", "Old"}));

    // Over a search result the popover goes and the search runs again.
    QPointer<Popover> popover = panels().popover();
    // Closes the popover with no choice made, before a search is started.
    files()->hiddenActionSheet();
    ASSERT_TRUE(test::runLoopUntil([&] { return popover.isNull(); }));
    files()->fileListTableViewControllerSearchWithKey(files()->current(), "300");
    // A search counts as shown once the stack has two levels and the new level is loading with no
    // overlay and a group list in its model.
    const auto searchShown = [&] {
        return files()->viewControllers().size() == 2 && files()->current()->session().isLoading() && !files()->current()->hud() &&
               files()->current()->session().model().groupList().has_value();
    };
    ASSERT_TRUE(test::runLoopUntil(searchShown));
    files()->current()->tableView()->selectRow({0, 0});
    ASSERT_EQ(selectedNames(), (std::vector<std::string>{"300.wav"}));
    panels().moveTo();
    popover = panels().popover();
    test::runLoopFor(std::chrono::milliseconds(10));
    // Over search results, adding a folder both closes the popover and reruns the search; the wait
    // below needs both.
    addFolder("Later");
    EXPECT_TRUE(FileOps::isDirectory(test::documents("Later")));
    ASSERT_TRUE(test::runLoopUntil([&] { return popover.isNull() && searchShown(); }));
    // The rerun still finds only 300.wav, so the new folder does not match the key.
    ASSERT_EQ(files()->current()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(files()->current()->session().model().itemWithIndexPath({0, 0})->filename(), "300.wav");
}

// A folder added in the picker leaves the row selected and the bar usable for it.
TEST_F(PanelFlowTest, ANewFolderKeepsTheBarUsable)
{
    launchWithTones({{300, 0.5}});
    files()->current()->tableView()->selectRow({0, 0});
    files()->current()->didSelectRowAtIndexPath({0, 0});
    // Enabled once a row is selected, which the later checks compare against.
    ASSERT_TRUE(files()->bar().exportButton()->isEnabled());
    panels().moveTo();
    test::runLoopFor(std::chrono::milliseconds(10));
    addFolder("New");
    EXPECT_TRUE(FileOps::isDirectory(test::documents("New")));
    EXPECT_EQ(selectedNames(), std::vector<std::string>{"300.wav"});
    // After the folder is added, export, play and plus-sec stay enabled.
    for (Button *control : {files()->bar().exportButton(), files()->bar().playButton(), files()->bar().plusSecButton()})
        EXPECT_TRUE(control->isEnabled());
}

TEST_F(PanelFlowTest, ClosingThePopoverWithoutAChoiceLeavesEverything)
{
    launchWithTones({{300, 0.5}, {600, 0.5}}, {"Target"});
    selectInEditing({"300.wav", "600.wav"});
    const auto before = documentsListing();
    // Join, mix and move are each closed three ways: a tap at 5, 30 in the window,
    // hiddenActionSheet, and Escape sent to the table. After each, no panel is held, no job runs,
    // Documents is unchanged and both rows stay selected.
    for (const int button : {joinButton, mixButton, moveButton})
        for (const std::string way : {"tap outside", "hidden", "Escape"}) {
            const std::string name = "button " + std::to_string(button) + " " + way;
            chooseFromFileMenu(button);
            QPointer<Popover> popover = panels().popover();
            ASSERT_NE(popover, nullptr) << name;
            test::runLoopFor(std::chrono::milliseconds(10));
            // The point 5, 30 of the window is taken to lie outside the popover's box.
            if (way == "tap outside")
                test::tap(window(), QPoint(5, 30));
            else if (way == "hidden")
                files()->hiddenActionSheet();
            else
                QTest::keyClick(files()->tableView(), Qt::Key_Escape);
            ASSERT_TRUE(test::runLoopUntil([&] { return popover.isNull(); })) << name;
            EXPECT_EQ(panels().unionViewController(), nullptr) << name;
            EXPECT_EQ(panels().mergerViewController(), nullptr) << name;
            EXPECT_EQ(panels().folderViewController(), nullptr) << name;
            EXPECT_FALSE(runner().isRunning()) << name;
            EXPECT_EQ(documentsListing(), before) << name;
            EXPECT_EQ(selectedNames(), (std::vector<std::string>{"300.wav", "600.wav"})) << name;
        }
}

// Return is a panel's OK, as on a desktop dialog.
TEST_F(PanelFlowTest, ReturnIsThePanelsOk)
{
    launchWithTones({{300, 0.5}, {600, 0.5}});
    selectInEditing({"300.wav", "600.wav"});
    chooseFromFileMenu(joinButton);
    ASSERT_NE(panels().popover(), nullptr);
    // The stem of the first row in the panel, which names the joined file.
    const std::string base = std::filesystem::path(panels().unionViewController()->itemList().front()->filename()).stem();
    // Return is sent to the table view, not to the panel, and still acts as the panel's OK.
    QTest::keyClick(files()->tableView(), Qt::Key_Return);
    EXPECT_TRUE(test::runLoopUntil([&] { return !panels().popover() && !runner().isRunning() &&
                                                FileOps::exists(test::documents(base + "~" + localized("Join") + ".wav")); },
                                   std::chrono::seconds(60)));
}

TEST_F(PanelFlowTest, OnThePadThePanelStandsOverTheListPage)
{
    // Landscape: the record page at the left half, the list at the right.
    launchWithTones({{300, 0.5}, {600, 0.5}}, {}, "pad");
    selectInEditing({"300.wav", "600.wav"});
    chooseFromFileMenu(joinButton);
    ASSERT_NE(panels().popover(), nullptr);
    // The list page's rectangle in the root view's coordinates.
    const QRect page(files()->view()->mapTo(root()->view(), QPoint(0, 0)), files()->view()->size());
    // On the pad the list page is 512 wide and starts at x 512.
    ASSERT_EQ(page.width(), 512);
    ASSERT_EQ(page.left(), 512);
    EXPECT_EQ(panels().popover()->boxRect().width(), page.width());
    EXPECT_TRUE(page.contains(panels().popover()->boxRect())) << "the list page holds the popover";
    // The panel is the page width less 20, by 368: 492 by 368 here.
    EXPECT_EQ(panels().unionViewController()->view()->size(), QSize(page.width() - 20, 368));
    window()->grab().save("screenshots/join-over-list-pad.png");
}

} // namespace
