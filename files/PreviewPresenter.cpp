/*
 * Owns at most one PlayViewController at a time, together with a dim Backdrop over the navigator's
 * root view. Each preview goes through show, then pop, then release, and release tears down both
 * the controller and the backdrop. As the controller's delegate, the presenter posts each chosen
 * action to the screen's processWithTag hook after releasing the preview, and it passes step
 * changes to the screen. The review half asks ReviewPrompt whether the question is due, posts
 * showReview, and hands the sheet's dismissal index back to ReviewPrompt::answer.
 */
#include "files/PreviewPresenter.h"

#include "files/FileListPlaybackBar.h"
#include "files/FileListTableViewController.h"
#include "files/FileListViewController.h"
#include "platform/core/AppInfo.h"
#include "platform/core/DeviceProfile.h"
#include "platform/core/MainThread.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ClosedWithoutChoice.h"
#include "platform/ui/View.h"

#include <QMouseEvent>

namespace {

// A dim cover under the peek that releases it when clicked.
class Backdrop : public QWidget {
public:
    Backdrop(QWidget *parent, std::function<void()> clicked) : QWidget(parent), clicked_(std::move(clicked))
    {
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, QColor(0, 0, 0, 120));
        setPalette(palette);
    }

protected:
    // A release of any mouse button on the cover calls the callback.
    void mouseReleaseEvent(QMouseEvent *) override { clicked_(); }

private:
    std::function<void()> clicked_;
};

// The peek's inset from the root view's edges.
constexpr int kPeekMargin = 24;

} // namespace

PreviewPresenter::PreviewPresenter(FileListViewController &screen)
    : screen_(screen), review_(UserDefaults::shared(), AppInfo::version(), AppInfo::reviewAddress())
{
}

PreviewPresenter::~PreviewPresenter()
{
    releasePreview();
    delete backdrop_;
}

void PreviewPresenter::showPreview(const RecordItem::Ptr &item, int tag)
{
    // Releasing first keeps at most one preview open, even when a missing item or root means
    // nothing new opens.
    releasePreview();
    QWidget *root = screen_.navigator().rootView();
    if (!item || !root)
        return;
    backdrop_ = new Backdrop(root, [this] { releasePreview(); });
    backdrop_->setGeometry(root->rect());
    backdrop_->show();
    backdrop_->raise();

    playViewController_ = std::make_unique<PlayViewController>();
    PlayViewController *controller = playViewController_.get();
    controller->setTag(tag);
    controller->setCurrentItem(item);
    controller->setCurrentUrl(item->fullPath());
    // The presenter is both the delegate and its lifetime object, so calls stop once it is
    // destroyed.
    controller->setDelegate(this, this);
    connect(controller, &PlayViewController::popRequested, this, [this] { popPreview(); });
    // The connection is queued because the release destroys the controller, which must first
    // return from the Done handler or event filter that emitted the signal.
    connect(controller, &PlayViewController::releaseRequested, this, [this] { releasePreview(); }, Qt::QueuedConnection);
    QWidget *view = controller->view();
    view->setParent(root);
    view->setGeometry(peekFrame());
    view->show();
    view->raise();
}

QRect PreviewPresenter::peekFrame() const
{
    const QRect root = screen_.navigator().rootView()->rect();
    // A 1024×768 root gives height min(720, 1024) = 720 and the rect (24, 24, 976, 720). A 400×800
    // root gives height 400 at y 200, with width 352.
    const int height = std::min(root.height() - 2 * kPeekMargin, root.width());
    return QRect(kPeekMargin, (root.height() - height) / 2, root.width() - 2 * kPeekMargin, height);
}

void PreviewPresenter::popPreview()
{
    // A second pop, or a pop with no preview open, does nothing.
    if (!playViewController_ || playViewController_->isFullScreen())
        return;
    playViewController_->showControl();
    playViewController_->view()->setGeometry(screen_.navigator().rootView()->rect());
}

void PreviewPresenter::releasePreview()
{
    delete backdrop_;
    playViewController_.reset();
}

void PreviewPresenter::playViewControllerWithButtonIndex(PlayViewController *controller, int index)
{
    // The tag is read now because the posted release destroys the controller before the hook runs.
    // Posting also keeps that release out of the menu handler that is still running.
    const int tag = controller->tag();
    // The action works on the recording the preview showed, which the list has selected.
    MainThread::post(this, [this, index, tag] {
        releasePreview();
        if (screen_.hooks().processWithTag)
            screen_.hooks().processWithTag(screen_, tag, index);
    });
}

void PreviewPresenter::playViewControllerStatusDidChange(PlayViewController *, int status)
{
    // Only the step change (status 0) is passed on; status 1 comes from the controller's
    // destructor during release.
    if (status == 0)
        screen_.fileListTableViewControllerControlStatusDidChange(screen_.current());
}

// ---- The review question

void PreviewPresenter::checkReivew()
{
    // Skipped while this launch has marked the question as waiting, or when ReviewPrompt says it
    // is not due.
    if (review_.waitingReview() || !review_.checkReivew())
        return;
    MainThread::post(this, [this] { showReview(); });
}

void PreviewPresenter::hiddenActionSheet()
{
    // ReviewPrompt does not treat closedWithoutChoice as an answer, so the state stays waiting and
    // the question comes again later.
    if (sheet_)
        sheet_->dismissWithClickedButtonIndex(ui::closedWithoutChoice, false);
}

void PreviewPresenter::showReview()
{
    QWidget *root = screen_.navigator().rootView();
    // Nothing is shown while a sheet is already open, without a root, while playback is paused, or
    // while another transient view is up in the window.
    if (sheet_ || !root || screen_.current()->session().playback().paused() || TransientView::isShownIn(root->window()))
        return;
    sheet_ = new ActionSheet(ui::text("Continue"), ui::text("RateAndReview"), {ui::text("Cancel")});
    sheet_->setTag(ReviewPrompt::kSheetTag);
    sheet_->setTitle(QString::fromStdString(ReviewPrompt::sheetTitle()));
    // Whatever closes the sheet, its button index goes to ReviewPrompt::answer.
    connect(sheet_, &ActionSheet::didDismiss, this, [this](int index) { review_.answer(index); });
    if (DeviceProfile::current().isPad()) {
        QWidget *view = nullptr;
        // On the pad the sheet points at the play button, and playButtonAnchor fills view with the
        // widget that the rect belongs to.
        const QRectF play = screen_.bar().playButtonAnchor(view);
        sheet_->showFromRect(play, view, true);
    } else {
        sheet_->showInView(screen_.navigator().rootView());
    }
}
