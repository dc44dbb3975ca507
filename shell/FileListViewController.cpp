/*
 * Implements the file list page as a titled view over a background image. It answers the root
 * controller's calls by logging acting entries through note, marking the page loaded on reloads
 * and reading the step setting from user defaults. layoutToOrientation sizes the page and its
 * three subviews for the given orientation.
 */
#include "shell/FileListViewController.h"

#include "platform/core/SettingsKeys.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

#include <algorithm>

FileListViewController::FileListViewController(Navigator &navigator) : navigator_(navigator) {}

void FileListViewController::loadView()
{
    QWidget *view = ui::makeView(nullptr);
    setView(view);
    backgroundView_ = new ImageView("Background.png", view);
    backgroundView_->setContentMode(ImageView::ContentMode::AspectFill);
    titleLabel_ = new Label(view);
    QFont font;
    font.setBold(true);
    font.setPixelSize(17);
    titleLabel_->setFont(font);
    titleLabel_->setTextColor(Qt::white);
    titleLabel_->setAlignment(Qt::AlignCenter);
    titleLabel_->setText(ui::text("Files"));
    bottomView_ = new ImageView("BottomBackground.png", view);
}

void FileListViewController::reloadFiles()
{
    // std::exchange sets loaded_ and returns its old value, so only the first reload is noted;
    // later calls do nothing.
    if (!std::exchange(loaded_, true))
        note("reloadFiles");
}

void FileListViewController::newReloadFiles()
{
    loaded_ = true;
    note("newReloadFiles");
}

void FileListViewController::stopPlay()
{
    playing_ = false;
    note("stopPlay");
}

int FileListViewController::stepSeconds() const
{
    const auto stored = UserDefaults::shared().integerForKey(SettingsKeys::StepSeconds);
    // A stored 0, the unset value, gives 5. Larger values are capped at 20, so 30 gives 20 while
    // 12 stays 12.
    return stored == 0 ? 5 : int(std::min<int64_t>(stored, 20));
}

void FileListViewController::setUserInteractionEnabled(bool enabled)
{
    ui::setTouchesEnabled(view(), enabled);
}

void FileListViewController::layoutToOrientation(int orientation, bool)
{
    // Portrait: the second page, the width of the screen; landscape: the right half.
    const QSizeF page = Screen::pageSize(orientation);
    const double w = page.width();
    const double h = page.height();
    QWidget *view = this->view();
    // The view is aligned to its parent's bottom edge. The background is shifted up by the same y
    // and grown by it, so it still reaches the parent's top.
    const double y = view->parentWidget() ? view->parentWidget()->height() - h : 0;
    ui::setFrame(view, w, y, w, h);
    ui::setFrame(backgroundView_, 0, -y, w, h + y);
    ui::setFrame(titleLabel_, 0, 0, w, 44);
    // The bottom image is a fixed 109 pixels tall and is anchored to the page's bottom edge.
    ui::setFrame(bottomView_, 0, h - 109, w, 109);
}
