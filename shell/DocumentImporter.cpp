#include "shell/DocumentImporter.h"

#include "pages/FileListPage.h"
#include "platform/core/FileOps.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/Paths.h"
#include "platform/services/IdleInhibitor.h"
#include "platform/ui/Application.h"
#include "shell/RootViewController.h"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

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

void DocumentImporter::resumeInterrupted()
{
    const std::string inbox = Application::inboxDirectory();
    std::vector<std::string> names = FileOps::listDirectory(inbox);
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
        const std::string path = Paths::join(inbox, name);
        struct stat st {};
        // A copy being written has a hidden name until it is complete.
        const bool leftCopy = ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !name.starts_with(".");
        if (leftCopy) {
            Log::write("The import of %@ was cut short; it is imported again", {name});
            enqueue({.path = path, .importName = {}, .isInbox = true});
        } else {
            Log::write("Removed %@ from the Inbox: it is no file an import left", {name});
            FileOps::removeRecursive(path);
        }
    }
    removeEmptyInbox();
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
    removeEmptyInbox();
    IdleInhibitor::shared().setInhibited(false);
    startNext();
}

void DocumentImporter::removeEmptyInbox()
{
    // Only an empty folder is removed; one that still holds copies waiting to be imported stays.
    // On the main thread, where the copies are made, so none is made into a folder that goes.
    ::rmdir(Application::inboxDirectory().c_str());
}

void DocumentImporter::reloadData()
{
    RootViewController *root = RootViewController::current();
    if (!root)
        return;
    root->fileListPage().selectNewRecording(false);
    if (root->isPortrait() && root->currentIndex() == 0)
        root->navViewWithIndex(1);
}
