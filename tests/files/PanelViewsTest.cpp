// The join and mix panels and the folder picker on screen, in their popover: reordering,
// steppers, OK, the popover's dismissal, and new folders from the picker's header.
#include "files/FolderViewController.h"
#include "files/MergerViewController.h"
#include "files/PanelPopover.h"
#include "files/PanelTable.h"
#include "files/UnionViewController.h"
#include "files/ZelStepperControl.h"
#include "platform/core/DeviceProfile.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Popover.h"
#include "platform/ui/View.h"
#include "store/RecordManager.h"
#include "tests/store/StoreFixtures.h"
#include "tests/support/TestSupport.h"

#include <QLineEdit>
#include <QtTest/QTest>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

class PanelViewsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The device profile is chosen before the screen widget is built, so every view created
        // afterwards is laid out under it.
        DeviceProfile::select("phone667");
        // With a zero duration scale, animated presentations and fades finish within the short
        // run-loop waits the tests use.
        Animation::setDurationScale(0);
        screen = std::make_unique<QWidget>();
        screen->resize(375, 647);
        screen->show();
    }

    // Creates each named file at size 100 in the documents root, then fetches the matching items
    // from the local root in the order given, so row order in the panels follows the argument
    // order.
    RecordItem::List records(const std::vector<std::string> &names)
    {
        std::vector<test::Entry> entries;
        for (const auto &name : names)
            entries.push_back({name, 100});
        test::makeTree(test::documents(""), entries);
        RecordItem::List items;
        for (const auto &name : names)
            items.push_back(test::childNamed(RecordManager::shared().localRoot(), name));
        return items;
    }

    // Anchors the popover on a 1x1 rect near the bottom centre of the 375-wide screen, then runs
    // the loop for 20 ms so presentation and layout settle before any size or hit-test assertion.
    Popover *present(ViewController &panel)
    {
        Popover *popover = panelpopover::present(panel.view(), screen.get(), QRect(187, 600, 1, 1), 375);
        test::runLoopFor(std::chrono::milliseconds(20));
        return popover;
    }

    std::unique_ptr<QWidget> screen;
};

TEST_F(PanelViewsTest, JoinPanelReordersByItsControlsAndItsHeaderIsOk)
{
    UnionViewController panel;
    panel.setItemList(records({"a.mp3", "b.mp3", "c.mp3"}));
    Popover *popover = present(panel);
    EXPECT_EQ(panel.view()->size(), QSize(355, 368));
    EXPECT_EQ(popover->boxRect().size(), QSize(375, 408));
    test::screenshot(screen.get(), "join-panel");

    // Drag the third row's reorder control two rows up.
    QWidget *control = panel.tableView()->sections()[0].rows[2]->childAt(340, 22);
    // The point (340, 22) lies near the row's right edge, where the reorder control sits; the
    // assertion stops the drag from running on a null widget.
    ASSERT_NE(control, nullptr);
    QTest::mousePress(control, Qt::LeftButton, {}, QPoint(20, 22));
    // The release point is two row heights above the press point, so the third row lands at index
    // 0: a, b, c becomes c, a, b.
    QTest::mouseRelease(control, Qt::LeftButton, {}, QPoint(20, 22 - 2 * UnionViewController::rowHeight));
    EXPECT_EQ(test::names(panel.itemList()), (std::vector<std::string>{"c.mp3", "a.mp3", "b.mp3"}));
    // Moving index 0 to index 2 takes c from the front back to the end, which restores the
    // original order.
    panel.moveRow(0, 2);
    EXPECT_EQ(test::names(panel.itemList()), (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3"}));

    int done = 0;
    QObject::connect(&panel, &UnionViewController::done, [&] { ++done; });
    // Pending events from the drag are drained before the header tap.
    test::runLoopFor(std::chrono::milliseconds(10));
    // Tapping the section header acts as OK and must emit done exactly once.
    test::tapCenter(panel.tableView()->sections()[0].header);
    EXPECT_EQ(done, 1);
}

TEST_F(PanelViewsTest, MixPanelStepsEachRowsVolumeAlone)
{
    MergerViewController panel;
    panel.setItemList(records({"x.mp3", "y.mp3"}));
    present(panel);
    MergerTableViewCell *cell = panel.cellForRow(0);
    ASSERT_NE(cell, nullptr);
    ZelStepperControl *stepper = cell->stepper();
    EXPECT_EQ(stepper->value(), 100);
    EXPECT_EQ(stepper->dividerText(), "100");
    // geometry().right() is inclusive, hence the +1: the stepper's right edge ends 10 px inside
    // the cell.
    EXPECT_EQ(stepper->geometry().right() + 1, cell->width() - 10);
    // The "-" half.
    test::tap(screen.get(), stepper->mapTo(screen.get(), QPoint(10, stepper->height() / 2)));
    // One tap lowers 100 by 10 to 90, and paramList gives each row's value divided by 100, so row
    // 0 reads 0.9 while row 1 stays at 1.0.
    EXPECT_EQ(panel.paramList(), (std::vector<float>{0.9f, 1.0f}));
    EXPECT_EQ(stepper->dividerText(), "90");
    // Twelve decrements from 90 would reach -30, but the value stops at 10, which paramList
    // reports as 0.1.
    for (int i = 0; i < 12; ++i)
        stepper->decrement();
    EXPECT_EQ(stepper->value(), 10) << "never below 10";
    EXPECT_FLOAT_EQ(panel.paramList()[0], 0.1f);
    test::screenshot(screen.get(), "mix-panel");
    // The minimum has to be lowered first, or 0 would be out of reach.
    stepper->setMinimumValue(0);
    stepper->setValue(0);
    EXPECT_EQ(stepper->dividerText(), "") << "0 shows a line";
}

TEST_F(PanelViewsTest, PopoverFadesThenReportsAndHandsTheContentBack)
{
    MergerViewController panel;
    // An empty list is enough here, since only the popover's own behaviour is under test.
    panel.setItemList({});
    Popover *popover = present(panel);
    // The guard turns null once the popover is deleted, which is how the test waits for teardown.
    QPointer<Popover> guard(popover);
    int reports = 0;
    QObject::connect(popover, &TransientView::didDismiss, [&] { ++reports; });
    // A tap inside the box keeps it; one outside dismisses it, with animation.
    test::tap(screen.get(), popover->boxRect().center());
    test::runLoopFor(std::chrono::milliseconds(20));
    EXPECT_EQ(reports, 0);
    test::tap(screen.get(), QPoint(5, 5));
    EXPECT_EQ(reports, 0) << "the report comes after the fade";
    // A second dismissal, without animation, while the fade may still be running must not produce
    // a second report.
    popover->dismissPopoverAnimated(false);
    ASSERT_TRUE(test::runLoopUntil([&] { return guard.isNull(); }));
    EXPECT_EQ(reports, 1) << "one report, however often it is dismissed";
    // After teardown the content view is detached and its fade effect is removed.
    EXPECT_EQ(panel.view()->parentWidget(), nullptr);
    EXPECT_EQ(panel.view()->graphicsEffect(), nullptr) << "the content comes back unfaded";
}

TEST_F(PanelViewsTest, FolderPickerAddsFromItsHeaderAndReportsRefusals)
{
    // One folder and one file; the picker lists folders only, so the file never becomes a row.
    test::makeTree(test::documents(""), {{"Kept/"}, {"one.mp3", 10}});
    FolderViewController picker;
    present(picker);
    std::vector<std::string> events;
    QObject::connect(&picker, &FolderViewController::willAddFolder, [&](int s) { events.push_back("will " + std::to_string(s)); });
    QObject::connect(&picker, &FolderViewController::didAddFolder,
                     [&](const RecordItem::Ptr &f) { events.push_back("did " + f->displayFilemame()); });
    QObject::connect(&picker, &FolderViewController::didNotAddFolder, [&](int s) { events.push_back("not " + std::to_string(s)); });
    RecordItem::Ptr chosen;
    QObject::connect(&picker, &FolderViewController::didSelectFolder, [&](const RecordItem::Ptr &f) { chosen = f; });

    // Opens the name alert from the header, enters the name, and closes the alert with the given
    // button. The QPointer is taken before dismissal because the alert is destroyed afterwards,
    // and the loop waits for that.
    const auto type = [&](const QString &name, int button) {
        test::tapCenter(picker.tableView()->sections()[0].header);
        ASSERT_NE(picker.inputAlert(), nullptr);
        picker.inputAlert()->textField()->setText(name);
        QPointer<AlertView> alert = picker.inputAlert();
        alert->dismissWithClickedButtonIndex(button);
        ASSERT_TRUE(test::runLoopUntil([&] { return alert.isNull(); }));
    };
    type("New", 1);
    type("Inbox", 1);
    type("", 1);
    type("Other", 0);
    // Only "New" is added, as the row count below confirms; the other three entries together leave
    // just one will/not pair in the events.
    EXPECT_EQ(events, (std::vector<std::string>{"will 0", "did New", "will 0", "not 0"}));
    const auto &rows = picker.tableView()->sections()[0].rows;
    ASSERT_EQ(rows.size(), 3u) << "\"/\", New, Kept";
    test::screenshot(screen.get(), "folder-picker");
    test::runLoopFor(std::chrono::milliseconds(10));
    // The first row stands for the local root itself, so tapping it selects that root.
    test::tapCenter(rows[0]);
    EXPECT_EQ(chosen, RecordManager::shared().localRoot());
}

} // namespace
