// Pictures of the transient views on a phone-sized window, saved into the build tree
// (tests/ui/screenshots) for a look at their layout.
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarGauge.h"
#include "platform/ui/ClosedWithoutChoice.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/TipPopover.h"
#include "platform/ui/View.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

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
        gauge->setNumberOfBars(375 / 4);
        gauge->setOuterBorderColor(Qt::transparent);
        gauge->setInnerBorderColor(Qt::transparent);
        gauge->setValue(value);
    }
    window.show();

    auto *sheet = new ActionSheet("Cancel", "MP3", {"AAC", "MP4", "M4A", "CAF", "AIFF", "WAV", "AMR"});
    sheet->showInView(&window);
    TipPopover::showText("Record only when speaking", {187, 200}, &window);
    ASSERT_TRUE(window.grab().save("screenshots/sheet-and-tip.png"));
    sheet->dismissWithClickedButtonIndex(ui::closedWithoutChoice, false);

    auto *overlay = new ProgressOverlay(&window);
    overlay->setMode(ProgressOverlay::Mode::Determinate);
    overlay->setProgress(0.35f);
    overlay->setLabelText("Saving");
    overlay->show();
    test::runLoopFor(std::chrono::milliseconds(20));
    ASSERT_TRUE(window.grab().save("screenshots/overlay-and-gauges.png"));
    overlay->hide();

    auto *alert = new AlertView("Rename", "Enter a new name for the recording", "Cancel", {"OK"});
    alert->setStyle(AlertView::Style::PlainTextInput);
    alert->show(&window);
    ASSERT_TRUE(window.grab().save("screenshots/alert.png"));
    alert->dismissWithClickedButtonIndex(0);
    test::runLoopFor(std::chrono::milliseconds(20));
}
