#include "shell/DocumentImporter.h"

#include "platform/core/MainThread.h"
#include "platform/services/IdleInhibitor.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/View.h"
#include "shell/RootViewController.h"
#include "common/Helper.h"

namespace {
constexpr int confirmCancelTag = 300;
constexpr int dismissWithoutChoice = 100000;
} // namespace

DocumentImporter::DocumentImporter() = default;

DocumentImporter::~DocumentImporter()
{
    // The overlay waits for its task when it goes: a running conversion is stopped first.
    import_->cancel();
    if (sheet_)
        sheet_->dismissWithClickedButtonIndex(dismissWithoutChoice, false);
}

void DocumentImporter::enqueue(DocumentImport::Request request)
{
    queue_.push_back(std::move(request));
    startNext();
}

void DocumentImporter::startNext()
{
    RootViewController *root = RootViewController::current();
    if (overlay_ || queue_.empty() || !root)
        return;
    // Another job's overlay covers the root view: the import waits until it has gone.
    if (auto *busy = root->view()->findChild<ProgressOverlay *>(QString(), Qt::FindDirectChildrenOnly)) {
        connect(busy, &QObject::destroyed, this, &DocumentImporter::startNext, Qt::QueuedConnection);
        return;
    }
    const DocumentImport::Request request = std::move(queue_.front());
    queue_.pop_front();
    start(request);
}

void DocumentImporter::start(const DocumentImport::Request &request)
{
    IdleInhibitor::shared().setInhibited(true);
    overlay_ = new ProgressOverlay(RootViewController::current()->view());
    connect(overlay_, &ProgressOverlay::tapped, this, &DocumentImporter::cancelImport);
    connect(overlay_, &ProgressOverlay::wasHidden, this, &DocumentImporter::overlayWasHidden);
    jobprogress::showBusy(*overlay_, "Loading");
    overlay_->showWhileExecuting([import = import_, overlay = overlay_.data(), request] {
        const DocumentImport::Result result = import->importTask(request, *overlay);
        // Bound to the overlay, which lives until this task has returned.
        if (result.outcome == jobprogress::Outcome::Completed)
            MainThread::post(overlay, [] { reloadData(); });
    });
}

void DocumentImporter::cancelImport(QPointF point)
{
    if (!overlay_ || !overlay_->boxRect().contains(point) || !import_->isConverting() || sheet_)
        return;
    sheet_ = new ActionSheet(ui::text("No"), ui::text("Yes"), {});
    sheet_->setTitle(ui::text("ConfirmCancel"));
    sheet_->setTag(confirmCancelTag);
    connect(sheet_, &ActionSheet::didDismiss, this, [this, sheet = sheet_](int index) {
        if (sheet_ == sheet)
            sheet_.clear();
        actionSheetDidDismiss(sheet->tag(), index);
    });
    if (Helper::shared().deviceType() == 2)
        sheet_->showFromRect(overlay_->boxRect(), overlay_, true);
    else
        sheet_->showInView(RootViewController::current()->view());
}

void DocumentImporter::actionSheetDidDismiss(int tag, int index)
{
    if (index == 0 && tag == confirmCancelTag)
        import_->cancel();
}

void DocumentImporter::overlayWasHidden()
{
    // A question still open about the import that has ended goes without an answer.
    if (sheet_)
        sheet_->dismissWithClickedButtonIndex(dismissWithoutChoice, false);
    overlay_.clear();
    IdleInhibitor::shared().setInhibited(false);
    startNext();
}

void DocumentImporter::reloadData()
{
    RootViewController *root = RootViewController::current();
    if (!root)
        return;
    // The import is the newest recording of the Documents root: the list's first row.
    root->setNeedSelectFirst(true);
    root->reloadData();
    if (root->isPortrait() && root->currentIndex() == 0)
        root->navViewWithIndex(1);
}
