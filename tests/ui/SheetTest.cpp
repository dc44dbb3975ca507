// Action sheets, alerts, popovers and tips: indexes, dismissal after the sheet has gone, taps, keys.
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ClosedWithoutChoice.h"
#include "platform/ui/Popover.h"
#include "platform/ui/TipPopover.h"
#include "platform/ui/View.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QShortcut>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Record of one didDismiss report: the index given, whether the sheet was still visible when the
// report came, and how many reports came. If no report arrives, the defaults (-1, visible, none)
// fail the checks.
struct Dismissal {
    int index = -1;
    bool sheetWasVisible = true;
    int count = 0;
};

// Builds the sheet the tests use: cancel "Cancel", destructive "MP3", others "AAC" and "MP4". It
// wires didDismiss into the given record. The handler holds the record by reference, so the record
// must outlive the sheet. The returned QPointer goes null once the sheet deletes itself.
QPointer<ActionSheet> formatSheet(Dismissal &dismissal)
{
    QPointer<ActionSheet> sheet = new ActionSheet("Cancel", "MP3", {"AAC", "MP4"});
    sheet->setTag(1);
    // The handler reads the sheet through its captured QPointer at the moment of the report, which
    // shows whether the sheet was hidden first.
    QObject::connect(sheet, &ActionSheet::didDismiss, [&dismissal, sheet](int index) {
        dismissal.index = index;
        dismissal.sheetWasVisible = sheet->isVisible();
        ++dismissal.count;
    });
    return sheet;
}

} // namespace

TEST(ActionSheet, DestructiveIsIndexZeroOthersFollowCancelIsLast)
{
    Dismissal ignored;
    auto sheet = formatSheet(ignored);
    EXPECT_EQ(sheet->tag(), 1);
    // Buttons run destructive, then others, then cancel: MP3 is 0, AAC 1, MP4 2 and Cancel 3.
    EXPECT_EQ(sheet->numberOfButtons(), 4);
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    EXPECT_EQ(sheet->cancelButtonIndex(), 3);
    EXPECT_EQ(sheet->buttonTitleAtIndex(0), "MP3");
    EXPECT_EQ(sheet->buttonTitleAtIndex(2), "MP4");
    // The sheet is never shown, so it is never dismissed and never deletes itself; the test
    // deletes it.
    delete sheet;

    // An empty destructive title gives no destructive button: the index is -1, and cancel moves up
    // to 1, right after the single other button.
    ActionSheet plain("Cancel", "", {"One"});
    EXPECT_EQ(plain.destructiveButtonIndex(), -1);
    EXPECT_EQ(plain.cancelButtonIndex(), 1);
}

TEST(ActionSheet, ReportsTheChosenIndexOnceAfterItHasGoneThenDeletesItself)
{
    QWidget window;
    window.resize(375, 667);
    window.show();
    struct Case {
        const char *what;
        std::function<void(ActionSheet &)> act;
        int expected;
    };
    // Each case acts on a fresh sheet. On a phone, a tap outside the choices reports cancel (3). A
    // programmatic dismissal reports the index it was given, unchanged.
    const std::vector<Case> cases{
        {"tap on a choice", [](ActionSheet &s) { test::tapCenter(s.buttonAtIndex(2)); }, 2},
        {"tap on the destructive choice", [](ActionSheet &s) { test::tapCenter(s.buttonAtIndex(0)); }, 0},
        {"tap on cancel", [](ActionSheet &s) { test::tapCenter(s.buttonAtIndex(3)); }, 3},
        {"tap outside the choices", [&](ActionSheet &) { test::tap(&window, {100, 20}); }, 3},
        {"programmatic dismissal", [](ActionSheet &s) { s.dismissWithClickedButtonIndex(ui::closedWithoutChoice, false); }, ui::closedWithoutChoice},
    };
    for (const auto &c : cases) {
        Dismissal dismissal;
        auto sheet = formatSheet(dismissal);
        sheet->showInView(&window);
        EXPECT_TRUE(sheet->isShown()) << c.what;
        c.act(*sheet);
        // Right after the action nothing has been reported yet: the report is posted and arrives
        // only while the loop runs.
        EXPECT_EQ(dismissal.count, 0) << c.what << ": reported from the event loop, not inside the tap";
        // The sheet deletes itself after reporting, so waiting for its QPointer to go null also
        // lets the posted report arrive.
        ASSERT_TRUE(test::runLoopUntil([&] { return sheet.isNull(); })) << c.what;
        EXPECT_EQ(dismissal.count, 1) << c.what;
        EXPECT_EQ(dismissal.index, c.expected) << c.what;
        // The report comes after the sheet is hidden, so handlers never see it on screen.
        EXPECT_FALSE(dismissal.sheetWasVisible) << c.what;
    }
}

TEST(ActionSheet, OnThePadItShowsNextToTheRectWithoutCancelAndAnOutsideTapCancels)
{
    QWidget window;
    window.resize(1024, 768);
    window.show();
    Dismissal dismissal;
    auto sheet = formatSheet(dismissal);
    const QRectF anchor(100, 100, 60, 44);
    // On the pad (third argument true) the sheet shows next to the rect with no cancel button,
    // though cancelButtonIndex still answers 3.
    sheet->showFromRect(anchor, &window, true);
    EXPECT_EQ(sheet->buttonAtIndex(sheet->cancelButtonIndex()), nullptr);
    // Button geometry is relative to its parent. Adding the parent's position gives window
    // coordinates only if that parent sits directly in the window.
    const QRect first = sheet->buttonAtIndex(0)->geometry().translated(sheet->buttonAtIndex(0)->parentWidget()->pos());
    // The anchor ends at y 144 (100 + 44), so the first choice must start between 144 and 163,
    // just below the rect.
    EXPECT_GE(first.top(), int(anchor.bottom()));
    EXPECT_LT(first.top(), int(anchor.bottom()) + 20);

    // A tap far from the sheet and its rect reports cancel, though no cancel button is shown.
    test::tap(&window, {900, 700});
    ASSERT_TRUE(test::runLoopUntil([&] { return sheet.isNull(); }));
    EXPECT_EQ(dismissal.index, 3);
}

TEST(ActionSheet, OnThePadARectInALowBarShowsTheSheetAboveItInTheWindow)
{
    QWidget window;
    window.resize(768, 1024);
    QWidget *bar = ui::makeView(&window);
    // A bar along the bottom, from y 915 to 1024 in a 1024-high window.
    ui::setFrame(bar, 0, 915, 768, 109);
    window.show();
    Dismissal dismissal;
    auto sheet = formatSheet(dismissal);
    // The rect starts 43.5 into the bar, at y 958.5 in the window, which leaves too little room
    // below it for three choices.
    sheet->showFromRect(QRectF(10, 43.5, 132, 52), bar, true);
    // mapTo gives the parent's offset in window coordinates at any depth, unlike pos() in the
    // previous test.
    const QRect first = sheet->buttonAtIndex(0)->geometry().translated(sheet->buttonAtIndex(0)->parentWidget()->mapTo(&window, QPoint(0, 0)));
    const QRect last = sheet->buttonAtIndex(2)->geometry().translated(sheet->buttonAtIndex(2)->parentWidget()->mapTo(&window, QPoint(0, 0)));
    EXPECT_GE(first.top(), 0);
    // 915 + 43 is the rect's top in the window, 958.5 rounded down.
    EXPECT_LE(last.bottom(), 915 + 43) << "above the rect, inside the window";

    test::tap(&window, {700, 100});
    ASSERT_TRUE(test::runLoopUntil([&] { return sheet.isNull(); }));
    EXPECT_EQ(dismissal.index, 3);
}

TEST(AlertView, ShowsWithoutBlockingCoversTheWindowAndAnswersTheButtonIndex)
{
    QWidget window;
    window.resize(375, 667);
    window.show();
    int behindTaps = 0;
    // A button covering the whole window, to see whether taps get past the alert.
    auto *behind = new Button(&window);
    ui::setFrame(behind, 0, 0, 375, 667);
    behind->addTarget([&] { ++behindTaps; });
    behind->show();

    QPointer<AlertView> alert = new AlertView("Rename", "Enter a new name", "Cancel", {"OK"});
    alert->setStyle(AlertView::Style::PlainTextInput);
    int answer = -1;
    QString typed;
    // The handler reads the field during the report, so the alert and its field are still alive
    // then.
    QObject::connect(alert, &AlertView::didDismiss, [&](int index) {
        answer = index;
        typed = alert->textField()->text();
    });
    alert->show(&window);
    EXPECT_TRUE(alert->isVisible());
    // A tap at the corner lands on the alert's cover, not on the button behind it.
    test::tap(&window, {5, 5});
    EXPECT_EQ(behindTaps, 0) << "nothing under an alert can be tapped";

    alert->textField()->setText("Interview");
    // Alert buttons are indexed cancel first: Cancel 0, OK 1.
    test::tapCenter(alert->buttonAtIndex(1));
    ASSERT_TRUE(test::runLoopUntil([&] { return alert.isNull(); }));
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(typed, "Interview");
    // Once the alert has deleted itself, the same tap reaches the button.
    test::tap(&window, {5, 5});
    EXPECT_EQ(behindTaps, 1);
}

TEST(TipPopover, PointsAtItsPointFromAboveAndGoesAtTheNextTapWhichStillArrives)
{
    QWidget window;
    window.resize(375, 667);
    window.show();
    int taps = 0;
    auto *button = new Button(&window);
    ui::setFrame(button, 0, 600, 375, 67);
    button->addTarget([&] { ++taps; });
    button->show();

    // The tip is expected above its point: its bottom at most y 592, and its sides inside the
    // 375-wide window.
    QPointer<TipPopover> tip = TipPopover::showText("Record only when speaking", {187, 592}, &window);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_LE(tip->geometry().bottom(), 592);
    EXPECT_GE(tip->geometry().left(), 0);
    EXPECT_LE(tip->geometry().right(), 375);

    // Showing a second tip makes the first one delete itself.
    QPointer<TipPopover> second = TipPopover::showText("Increase volume for recording", {300, 592}, &window);
    ASSERT_TRUE(test::runLoopUntil([&] { return tip.isNull(); })) << "a new tip replaces the old one";

    // The tap lands on the button below the tip; the button still counts it, and the second tip
    // goes too.
    test::tap(&window, {187, 620});
    EXPECT_EQ(taps, 1);
    ASSERT_TRUE(test::runLoopUntil([&] { return second.isNull(); }));
}

// The keyboard of a window goes to the sheet, alert or popover shown last in it: Return presses
// the default button, Escape the cancel button, the arrows move a sheet's highlight; the field
// under them gets nothing, and the window's shortcut waits.
TEST(DialogKeys, ReturnAndEscapeAnswerTheDialogShownLastAndNothingUnderItHearsThem)
{
    QWidget window;
    window.resize(375, 667);
    auto *under = new QLineEdit(&window);
    ui::setFrame(under, 10, 10, 200, 30);
    int shortcuts = 0;
    auto *shortcut = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
    QObject::connect(shortcut, &QShortcut::activated, [&] { ++shortcuts; });
    window.show();
    // Dialogs get keys only in the active window, so the test activates it and waits until the
    // application reports one.
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(test::runLoopUntil([] { return QApplication::activeWindow() != nullptr; }));
    // Every key below is sent to this field, but the dialog shown last is expected to take it.
    under->setFocus();

    // Shows a four-button sheet (Delete 0, Rename 1, Move 2, Cancel 3), in pad form when asked.
    // Both dialog kinds are handled through their TransientView base.
    const auto sheetIn = [&](bool pad) {
        auto *sheet = new ActionSheet("Cancel", "Delete", {"Rename", "Move"});
        if (pad)
            sheet->showFromRect(QRectF(100, 100, 60, 44), &window, true);
        else
            sheet->showInView(&window);
        return static_cast<TransientView *>(sheet);
    };
    // Shows an alert with the given cancel title and other buttons, plus a text field when asked.
    // Cancel is index 0 and the others follow it.
    const auto alert = [&](const char *cancel, QStringList others, bool field) {
        auto *shown = new AlertView("Rename", "", cancel, others);
        if (field)
            shown->setStyle(AlertView::Style::PlainTextInput);
        shown->show(&window);
        return static_cast<TransientView *>(shown);
    };
    struct Case {
        const char *what;
        std::function<TransientView *()> show;
        std::vector<int> keys;
        int answer;
    };
    // A sheet's highlight starts on cancel, so Return alone answers 3. Down wraps to the first
    // choice (0) and Up goes to the last (2). Two Tabs reach 1, and Enter acts as Return.
    const std::vector<Case> cases{
        {"sheet, Escape: cancel", [&] { return sheetIn(false); }, {Qt::Key_Escape}, 3},
        {"sheet, Return at first: cancel, no choice unasked", [&] { return sheetIn(false); }, {Qt::Key_Return}, 3},
        {"sheet, Down from cancel to the first choice", [&] { return sheetIn(false); }, {Qt::Key_Down, Qt::Key_Return}, 0},
        {"sheet, Tab twice", [&] { return sheetIn(false); }, {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Enter}, 1},
        {"sheet, Up from cancel", [&] { return sheetIn(false); }, {Qt::Key_Up, Qt::Key_Return}, 2},
        {"pad sheet without its cancel button, Escape", [&] { return sheetIn(true); }, {Qt::Key_Escape}, 3},
        {"pad sheet, Up to the last choice", [&] { return sheetIn(true); }, {Qt::Key_Up, Qt::Key_Return}, 2},
        {"alert, Return: its first other button", [&] { return alert("Cancel", {"OK"}, true); }, {Qt::Key_Return}, 1},
        {"alert, Escape: its cancel button", [&] { return alert("Cancel", {"OK"}, true); }, {Qt::Key_Escape}, 0},
        {"alert of one button, Return", [&] { return alert("OK", {}, false); }, {Qt::Key_Return}, 0},
        {"alert without a cancel button, Escape", [&] { return alert("", {"OK"}, false); }, {Qt::Key_Escape},
         ui::closedWithoutChoice},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QPointer<TransientView> shown = c.show();
        int answer = -1;
        QObject::connect(shown, &TransientView::didDismiss, [&](int index) { answer = index; });
        // "ab" is typed before the keys, and the field under the dialog must stay empty.
        QTest::keyClicks(under, "ab");
        for (int key : c.keys)
            QTest::keyClick(under, Qt::Key(key));
        ASSERT_TRUE(test::runLoopUntil([&] { return shown.isNull(); }));
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(under->text(), "") << "typing under a dialog goes nowhere";
    }
    // Several cases pressed Escape, yet the window's Escape shortcut never fired while a dialog
    // was up.
    EXPECT_EQ(shortcuts, 0);
    QTest::keyClick(under, Qt::Key_Escape);
    EXPECT_EQ(shortcuts, 1) << "without a dialog, the window's shortcut";

    // An alert over a sheet: the alert takes the first Escape, the sheet the second.
    QPointer<TransientView> sheet = sheetIn(false);
    QPointer<TransientView> over = alert("Cancel", {"OK"}, true);
    QTest::keyClicks(static_cast<AlertView *>(over.data())->textField(), "typed");
    EXPECT_EQ(static_cast<AlertView *>(over.data())->textField()->text(), "typed") << "an alert's own field takes typing";
    // The key goes to the field under both dialogs, and only the alert, shown last, closes.
    QTest::keyClick(under, Qt::Key_Escape);
    ASSERT_TRUE(test::runLoopUntil([&] { return over.isNull(); }));
    EXPECT_FALSE(sheet.isNull());
    QTest::keyClick(under, Qt::Key_Escape);
    ASSERT_TRUE(test::runLoopUntil([&] { return sheet.isNull(); }));
}

// A popover goes with Escape, as with a tap outside; Return runs its default action, if any.
TEST(DialogKeys, APopoverGoesWithEscapeAndReturnRunsItsDefaultAction)
{
    QWidget window;
    window.resize(375, 667);
    window.show();
    // The content has no parent; the test deletes it at the end, after the popover has gone.
    auto *content = new QWidget;
    content->resize(300, 200);
    QPointer<Popover> popover = new Popover(content);
    // The requested size (320 by 240) differs from the content's own 300 by 200.
    popover->setPopoverContentSize(QSize(320, 240));
    popover->presentFromRect(QRect(150, 600, 40, 40), &window);
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_FALSE(popover->isDismissed()) << "no default action: Return does nothing";
    int defaults = 0;
    popover->setDefaultAction([&] { ++defaults; });
    // Enter runs the default action as Return would, once per press.
    QTest::keyClick(&window, Qt::Key_Enter);
    EXPECT_EQ(defaults, 1);
    QTest::keyClick(&window, Qt::Key_Escape);
    // Escape dismisses the popover, which then deletes itself.
    ASSERT_TRUE(test::runLoopUntil([&] { return popover.isNull(); }));
    delete content;
}
