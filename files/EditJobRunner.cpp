#include "files/EditJobRunner.h"

#include "engine/Editor.h"
#include "files/ActionMenus.h"
#include "platform/core/DeviceProfile.h"
#include "platform/core/FileOps.h"
#include "platform/services/IdleInhibitor.h"
#include "platform/ui/ClosedWithoutChoice.h"
#include "platform/ui/View.h"

EditJobRunner::EditJobRunner(EditJobHost &host) : host_(host) {}

EditJobRunner::~EditJobRunner()
{
    // The overlay waits for its task when it goes: a running job is stopped first, and a
    // worker waiting for the list is let go.
    handover_->close();
    if (running_) {
        running_->cancel();
        IdleInhibitor::shared().setInhibited(false);
    }
    hiddenActionSheet();
}

ActionSheet *EditJobRunner::sheet() const
{
    if (question_)
        return question_;
    return task_ ? task_->sheet() : nullptr;
}

void EditJobRunner::editor(EditJob job)
{
    if (isRunning() || question_)
        return;
    if (FileOps::exists(job.plannedTarget()))
        askToReplace(std::move(job));
    else
        editorStart(job, false);
}

void EditJobRunner::hiddenActionSheet()
{
    if (question_)
        question_->dismissWithClickedButtonIndex(ui::closedWithoutChoice, false);
    if (task_)
        task_->dismissQuestion();
}

void EditJobRunner::askToReplace(EditJob job)
{
    question_ = new ActionSheet(ui::text("No"), ui::text("Yes"), {});
    question_->setTitle(ui::text("TargetFileExists"));
    question_->setTag(menus::TargetExistsSheet);
    connect(question_, &ActionSheet::didDismiss, this, [this, job = std::move(job)](int index) {
        question_.clear();
        if (index == 0)
            editorStart(job, true);
    });
    QWidget *anchorView = nullptr;
    const QRectF anchor = host_.questionAnchor(anchorView);
    if (DeviceProfile::current().isPad() && anchorView)
        question_->showFromRect(anchor, anchorView, true);
    else
        question_->showInView(host_.rootView());
}

void EditJobRunner::editorStart(const EditJob &job, bool replace)
{
    IdleInhibitor::shared().setInhibited(true);
    running_ = job.editor;
    const std::shared_ptr<Editor> editor = job.editor;
    // Written by the job's worker before the overlay is told the task has returned.
    auto result = std::make_shared<EditJobTask::Result>();
    task_ = OverlayTask::start(
        host_.rootView(), {menus::CancelJobSheet, [editor] { return !editor->finished(); }, [editor] { editor->cancel(); }},
        [this, handover = handover_, job, replace, result](ProgressOverlay &overlay) {
            // The list shows the result before the overlay says "Completed". The runner is
            // used on the main thread only, while the handover is open: it lives then.
            const auto saved = [this, &handover, &job](const std::string &path) {
                handover->run([this, &job, &path] { host_.editResultSaved(job.folder, path); });
            };
            *result = EditJobTask::editorTask(job, replace, overlay, saved);
        });
    connect(task_, &OverlayTask::finished, this, [this, result] {
        task_.clear();
        running_.reset();
        IdleInhibitor::shared().setInhibited(false);
        emit jobEnded(result->outcome, result->failureReason);
    });
}
