/*
 * Starts a task under a new ProgressOverlay and attaches an OverlayTask that turns taps on the
 * overlay's box into a cancel question. start() creates the overlay, makes the OverlayTask its
 * child so both go together, shows the busy state and runs the task on the overlay's worker
 * thread. Overlay signals drive the rest: taskReturned closes any open question unanswered,
 * wasHidden also emits finished, and tapped opens the sheet whose answer may call cancel().
 */
#include "platform/ui/OverlayTask.h"

#include "platform/core/DeviceProfile.h"
#include "platform/ui/ClosedWithoutChoice.h"
#include "platform/ui/JobProgress.h"
#include "platform/ui/View.h"

OverlayTask *OverlayTask::start(QWidget *view, Cancelling cancelling, Task task)
{
    auto *overlay = new ProgressOverlay(view);
    auto *overlayTask = new OverlayTask(overlay, std::move(cancelling));
    jobprogress::showBusy(*overlay, "Loading");
    // The task gets the overlay so it can report progress through it from the worker thread.
    overlay->showWhileExecuting([overlay, task = std::move(task)] { task(*overlay); });
    return overlayTask;
}

ProgressOverlay *OverlayTask::coveringOverlay(QWidget *view)
{
    // Only direct children are searched, so an overlay covering a nested subview is not found.
    return view->findChild<ProgressOverlay *>(QString(), Qt::FindDirectChildrenOnly);
}

OverlayTask::OverlayTask(ProgressOverlay *overlay, Cancelling cancelling)
    : QObject(overlay), overlay_(overlay), cancelling_(std::move(cancelling))
{
    connect(overlay, &ProgressOverlay::tapped, this, &OverlayTask::tapped);
    connect(overlay, &ProgressOverlay::taskReturned, this, &OverlayTask::dismissQuestion);
    connect(overlay, &ProgressOverlay::wasHidden, this, [this] {
        dismissQuestion();
        emit finished();
    });
}

void OverlayTask::dismissQuestion()
{
    if (sheet_)
        sheet_->dismissWithClickedButtonIndex(ui::closedWithoutChoice, false);
}

void OverlayTask::tapped(QPointF point)
{
    // Only one question is open at a time; taps outside the box, or while cancelling is not
    // possible, are ignored.
    if (sheet_ || !overlay_->boxRect().contains(point) || !cancelling_.canCancel())
        return;
    sheet_ = new ActionSheet(ui::text("No"), ui::text("Yes"), {});
    sheet_->setTitle(ui::text("ConfirmCancel"));
    sheet_->setTag(cancelling_.tag);
    // The sheet is captured by value, because sheet_ may already be cleared or point elsewhere
    // when didDismiss arrives.
    connect(sheet_, &ActionSheet::didDismiss, this, [this, sheet = sheet_.data()](int index) { answered(sheet, index); });
    if (DeviceProfile::current().isPad())
        sheet_->showFromRect(overlay_->boxRect(), overlay_, true);
    else
        sheet_->showInView(overlay_->parentWidget());
}

void OverlayTask::answered(ActionSheet *sheet, int index)
{
    // sheet_ is cleared only if it still refers to the sheet that answered.
    if (sheet_ == sheet)
        sheet_.clear();
    // canCancel() is asked again because the task may have moved on while the question was open. A
    // sheet dismissed without a choice, or one with another tag, never cancels.
    if (index == 0 && sheet->tag() == cancelling_.tag && cancelling_.canCancel())
        cancelling_.cancel();
}
