// Pictures of the transient views on a phone-sized window, saved into the build tree
// (tests/ui/screenshots) for a look at their layout.
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarGauge.h"
#include "platform/ui/Button.h"
#include "platform/ui/ClosedWithoutChoice.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/TipPopover.h"
#include "platform/ui/View.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QLineEdit>
#include <gtest/gtest.h>

// A 375 × 667 window with a background image and two gauges, on which each transient view is
// shown, pictured and checked in turn.
TEST(Screenshots, SheetsAlertsTipsOverlaysAndGauges)
{
    QDir().mkpath("screenshots");
    QWidget window;
    window.resize(375, 667);
    auto *background = new ImageView("Background.png", &window);
    background->setContentMode(ImageView::ContentMode::AspectFill);
    ui::setFrame(background, 0, 0, 375, 667);
    auto *peak = new BarGauge(&window);
    auto *average = new BarGauge(&window);
    ui::setFrame(peak, 0, 20, 375, 18);
    ui::setFrame(average, 0, 36, 375, 18);
    for (auto [gauge, value] : {std::pair{peak, 0.9f}, std::pair{average, 0.55f}}) {
        // 375 / 4 = 93 bars in integer division, about 4 points each.
        gauge->setNumberOfBars(375 / 4);
        gauge->setOuterBorderColor(Qt::transparent);
        gauge->setInnerBorderColor(Qt::transparent);
        gauge->setValue(value);
    }
    window.show();

    auto *sheet = new ActionSheet("Cancel", "MP3", {"AAC", "MP4", "M4A", "CAF", "AIFF", "WAV", "AMR"});
    sheet->showInView(&window);
    auto *tip = TipPopover::showText("Record only when speaking", {187, 200}, &window);
    // The sheet and the tip share one picture, yet their layouts are checked apart below, so the
    // tip overlapping the sheet is not a fault.
    ASSERT_TRUE(window.grab().save("screenshots/sheet-and-tip.png"));
    // What a look at each picture checks: the controls lie inside the window and apart.
    std::vector<test::NamedView> sheetButtons;
    for (int i = 0; i < sheet->numberOfButtons(); ++i)
        sheetButtons.emplace_back("sheet button " + std::to_string(i), sheet->buttonAtIndex(i));
    // With the default overhang and shared border of 0, each button must lie wholly inside the
    // window and touch no other.
    EXPECT_EQ(test::layoutFaults(&window, sheetButtons), std::vector<std::string>{});
    EXPECT_EQ(test::layoutFaults(&window, {{"tip", tip}}), std::vector<std::string>{});
    sheet->dismissWithClickedButtonIndex(ui::closedWithoutChoice, false);

    auto *overlay = new ProgressOverlay(&window);
    overlay->setMode(ProgressOverlay::Mode::Determinate);
    overlay->setProgress(0.35f);
    overlay->setLabelText("Saving");
    overlay->show();
    ASSERT_TRUE(window.grab().save("screenshots/overlay-and-gauges.png"));
    EXPECT_EQ(test::layoutFaults(&window, {{"overlay", overlay}}), std::vector<std::string>{});
    // Hidden so that the alert's picture shows the alert alone on the window.
    overlay->hide();

    auto *alert = new AlertView("Rename", "Enter a new name for the recording", "Cancel", {"OK"});
    alert->setStyle(AlertView::Style::PlainTextInput);
    alert->show(&window);
    ASSERT_TRUE(window.grab().save("screenshots/alert.png"));
    // The text field is checked together with the buttons, so it must not overlap any of them.
    std::vector<test::NamedView> alertControls{{"text field", alert->textField()}};
    for (int i = 0; i < alert->numberOfButtons(); ++i)
        alertControls.emplace_back("alert button " + std::to_string(i), alert->buttonAtIndex(i));
    EXPECT_EQ(test::layoutFaults(&window, alertControls), std::vector<std::string>{});
    alert->dismissWithClickedButtonIndex(0);
    // Lets what the dismissal leaves to the event loop run while the window still exists.
    test::runLoopFor(std::chrono::milliseconds(20));
}
