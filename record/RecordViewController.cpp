#include "record/RecordViewController.h"

#include "platform/core/DeviceProfile.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "shell/RootViewController.h"
#include "store/Helper.h"

RecordViewController::RecordViewController() = default;

void RecordViewController::loadView()
{
    QWidget *view = ui::makeView(nullptr);
    setView(view);

    backgroundView_ = new ImageView("Background.png", view);
    backgroundView_->setContentMode(ImageView::ContentMode::AspectFill);
    microView_ = new ImageView("Micro.png", view);

    bottomView_ = ui::makeView(view);
    bottomBackgroundView_ = new ImageView("BottomBackground.png", bottomView_);
    recordOrPauseButton_ = new Button(bottomView_);
    recordOrPauseButton_->setImage("Record.png");
    listOrStopButton_ = new Button(bottomView_);
    listOrStopButton_->setImage("List.png");
    listOrStopButton_->addTarget([this] { listOrStop(); });
    timeBackground_ = new ImageView("TimeBackground.png", bottomView_);
    timeLable_ = new Label(bottomView_);
    QFont font("Helvetica");
    font.setBold(true);
    font.setPixelSize(18);
    timeLable_->setFont(font);
    timeLable_->setTextColor(Qt::cyan);
    timeLable_->setAlignment(Qt::AlignCenter);
    timeLable_->setAdjustsFontSizeToFitWidth(true);
    timeLable_->setText(QString::fromStdString(Helper::shared().displayTime(0)));
}

void RecordViewController::layoutToOrientation(int orientation, bool)
{
    // Portrait: the whole application frame; landscape: its left half. The view rests on the
    // bottom edge, its background reaching up under the status bar strip.
    const QSizeF page = Screen::pageSize(orientation);
    const double w = page.width();
    const double h = page.height();
    QWidget *view = this->view();
    const double y0 = view->parentWidget() ? view->parentWidget()->height() - h : 0;
    ui::setFrame(view, 0, y0, w, h);
    ui::setFrame(backgroundView_, 0, -y0, w, h + y0);

    if (DeviceProfile::current().isPad() && h >= 500)
        ui::setFrame(microView_, w / 2 - 89, h - 477, 178, 314);
    else if (h >= 500)
        ui::setFrame(microView_, w / 2 - 67, h - 401, 135, 238);
    else
        ui::setFrame(microView_, w / 2 - 48, h - 333, 96, 170);

    ui::setFrame(bottomView_, 0, h - 109, w, 109);
    const double bw = w;
    const double bh = 109;
    ui::setFrame(bottomBackgroundView_, 0, 0, bw, bh);
    ui::setFrame(recordOrPauseButton_, 20, bh / 2 - 32, 64, 64);
    ui::setFrame(listOrStopButton_, bw - 84, bh / 2 - 32, 64, 64);
    ui::setFrame(timeBackground_, bw / 2 - 52, bh / 2 - 24, 105, 48);
    ui::setFrame(timeLable_, QRectF(timeBackground_->geometry()).adjusted(10, 0, -10, 0));
}

void RecordViewController::listOrStop()
{
    if (auto *root = RootViewController::current(); root && root->isPortrait())
        root->navViewWithIndex(1);
}
