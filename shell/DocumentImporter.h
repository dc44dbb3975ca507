#pragma once

#include "platform/ui/OverlayTask.h"
#include "shell/DocumentImport.h"

#include <QObject>
#include <QPointer>
#include <deque>
#include <memory>

// Runs imports one after the other under the progress overlay on the root controller's view:
// "Loading", then "Saving" or the round progress with "TapToCancel" while converting, then
// the outcome's image and label. A tap inside the overlay's box while a conversion runs asks
// "ConfirmCancel" (tag 300); "Yes" cancels it. After a stored import the list is reloaded with
// the new recording selected and, in the portrait layout, brought to the front. The screen
// stays on while an import runs.
//
// Requests that arrive while an import or any other job's overlay covers the root view wait
// in a queue; the next one starts when that overlay has gone. The Inbox folder goes when an
// import leaves it empty. Main thread.
class DocumentImporter : public QObject {
    Q_OBJECT
public:
    DocumentImporter();
    ~DocumentImporter() override;

    void enqueue(DocumentImport::Request request);
    // At launch: the copies an app that ended early (killed, crashed) left in the Inbox are
    // imported again, in the order of their names; what is not such a copy (a copy cut short,
    // anything but a file) is removed. Each is logged.
    void resumeInterrupted();
    bool isImporting() const { return !task_.isNull(); }
    size_t waiting() const { return queue_.size(); }
    ProgressOverlay *overlay() const { return task_ ? task_->overlay() : nullptr; }
    ActionSheet *sheet() const { return task_ ? task_->sheet() : nullptr; }

private:
    void startNext();
    void start(const DocumentImport::Request &request);
    void importEnded();
    static void reloadData();
    static void removeEmptyInbox();

    std::deque<DocumentImport::Request> queue_;
    // Shared with the overlay's worker, which may outlive this object's view of it.
    std::shared_ptr<DocumentImport> import_ = std::make_shared<DocumentImport>();
    QPointer<OverlayTask> task_;
};
