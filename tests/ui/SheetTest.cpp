// Action sheets, alerts and tips: indexes, dismissal after the sheet has gone, taps.
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ClosedWithoutChoice.h"
#include "platform/ui/TipPopover.h"
#include "platform/ui/View.h"
#include "tests/support/TestSupport.h"

#include <QLineEdit>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

struct Dismissal {
    int index = -1;
    bool sheetWasVisible = true;
    int count = 0;
};

QPointer<ActionSheet> formatSheet(Dismissal &dismissal)
{
    QPointer<ActionSheet> sheet = new ActionSheet("Cancel", "MP3", {"AAC", "MP4"});
    sheet->setTag(1);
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
    EXPECT_EQ(sheet->numberOfButtons(), 4);
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    EXPECT_EQ(sheet->cancelButtonIndex(), 3);
    EXPECT_EQ(sheet->buttonTitleAtIndex(0), "MP3");
    EXPECT_EQ(sheet->buttonTitleAtIndex(2), "MP4");
    delete sheet;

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
        EXPECT_EQ(dismissal.count, 0) << c.what << ": reported from the event loop, not inside the tap";
        ASSERT_TRUE(test::runLoopUntil([&] { return sheet.isNull(); })) << c.what;
        EXPECT_EQ(dismissal.count, 1) << c.what;
        EXPECT_EQ(dismissal.index, c.expected) << c.what;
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
    sheet->showFromRect(anchor, &window, true);
    EXPECT_EQ(sheet->buttonAtIndex(sheet->cancelButtonIndex()), nullptr);
    const QRect first = sheet->buttonAtIndex(0)->geometry().translated(sheet->buttonAtIndex(0)->parentWidget()->pos());
    EXPECT_GE(first.top(), int(anchor.bottom()));
    EXPECT_LT(first.top(), int(anchor.bottom()) + 20);

    test::tap(&window, {900, 700});
    ASSERT_TRUE(test::runLoopUntil([&] { return sheet.isNull(); }));
    EXPECT_EQ(dismissal.index, 3);
}

TEST(ActionSheet, OnThePadARectInALowBarShowsTheSheetAboveItInTheWindow)
{
    QWidget window;
    window.resize(768, 1024);
    QWidget *bar = ui::makeView(&window);
    ui::setFrame(bar, 0, 915, 768, 109);
    window.show();
    Dismissal dismissal;
    auto sheet = formatSheet(dismissal);
    sheet->showFromRect(QRectF(10, 43.5, 132, 52), bar, true);
    const QRect first = sheet->buttonAtIndex(0)->geometry().translated(sheet->buttonAtIndex(0)->parentWidget()->mapTo(&window, QPoint(0, 0)));
    const QRect last = sheet->buttonAtIndex(2)->geometry().translated(sheet->buttonAtIndex(2)->parentWidget()->mapTo(&window, QPoint(0, 0)));
    EXPECT_GE(first.top(), 0);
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
    auto *behind = new Button(&window);
    ui::setFrame(behind, 0, 0, 375, 667);
    behind->addTarget([&] { ++behindTaps; });
    behind->show();

    QPointer<AlertView> alert = new AlertView("Rename", "Enter a new name", "Cancel", {"OK"});
    alert->setStyle(AlertView::Style::PlainTextInput);
    int answer = -1;
    QString typed;
    QObject::connect(alert, &AlertView::didDismiss, [&](int index) {
        answer = index;
        typed = alert->textField()->text();
    });
    alert->show(&window);
    EXPECT_TRUE(alert->isVisible());
    test::tap(&window, {5, 5});
    EXPECT_EQ(behindTaps, 0) << "nothing under an alert can be tapped";

    alert->textField()->setText("Interview");
    test::tapCenter(alert->buttonAtIndex(1));
    ASSERT_TRUE(test::runLoopUntil([&] { return alert.isNull(); }));
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(typed, "Interview");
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

    QPointer<TipPopover> tip = TipPopover::showText("Record only when speaking", {187, 592}, &window);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_LE(tip->geometry().bottom(), 592);
    EXPECT_GE(tip->geometry().left(), 0);
    EXPECT_LE(tip->geometry().right(), 375);

    QPointer<TipPopover> second = TipPopover::showText("Increase volume for recording", {300, 592}, &window);
    ASSERT_TRUE(test::runLoopUntil([&] { return tip.isNull(); })) << "a new tip replaces the old one";

    test::tap(&window, {187, 620});
    EXPECT_EQ(taps, 1);
    ASSERT_TRUE(test::runLoopUntil([&] { return second.isNull(); }));
}
