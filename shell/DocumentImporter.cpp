#include "shell/DocumentImporter.h"

#include "platform/core/MainThread.h"
#include "platform/services/IdleInhibitor.h"
#include "shell/RootViewController.h"

namespace {
constexpr int confirmCancelTag = 300;
} // namespace

DocumentImporter::DocumentImporter() = default;

DocumentImporter::~DocumentImporter()
{
    // The overlay waits for its task when it goes: a running conversion is stopped first.
    import_->cancel();
    if (task_)
        task_->dismissQuestion();
}

void DocumentImporter::enqueue(DocumentImport::Request request)
{
    queue_.push_back(std::move(request));
    startNext();
}

void DocumentImporter::startNext()
{
    RootViewController *root = RootViewController::current();
    if (task_ || queue_.empty() || !root)
        return;
    // Another job's overlay covers the root view: the import waits until it has gone.
    if (ProgressOverlay *busy = OverlayTask::coveringOverlay(root->view())) {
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
    const auto import = import_;
    task_ = OverlayTask::start(
        RootViewController::current()->view(),
        {confirmCancelTag, [import] { return import->isConverting(); }, [import] { import->cancel(); }},
        [import, request](ProgressOverlay &overlay) {
            const DocumentImport::Result result = import->importTask(request, overlay);
            // Bound to the overlay, which lives until this task has returned.
            if (result.outcome == jobprogress::Outcome::Completed)
                MainThread::post(&overlay, [] { reloadData(); });
        });
    connect(task_, &OverlayTask::finished, this, &DocumentImporter::importEnded);
}

void DocumentImporter::importEnded()
{
    task_.clear();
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
