#pragma once

#include "files/EditJob.h"
#include "platform/core/MainThreadHandover.h"
#include "platform/ui/OverlayTask.h"

#include <QObject>
#include <QPointer>
#include <QRectF>

// What the runner needs from the screen that starts the jobs (the file list screen).
class EditJobHost {
public:
    virtual ~EditJobHost() = default;
    // The view the overlay covers and the phone's questions appear in (the root controller's).
    virtual QWidget *rootView() = 0;
    // On the pad the existing-target question points at this rect (the export button) in view.
    virtual QRectF questionAnchor(QWidget *&view) = 0;
    // A result was stored at path in folder: leave trim mode and reload the list with it selected.
    virtual void editResultSaved(const RecordItem::Ptr &folder, const std::string &path) = 0;
};

// Runs the edit jobs of the list one at a time under the progress overlay. editor() asks
// "TargetFileExists" (menus::TargetExistsSheet, red "Yes", cancel "No") when the result's file exists already
// and runs the job at once otherwise, or after "Yes" (replacing that file). While it runs a
// tap inside the overlay's box asks "ConfirmCancel" (menus::CancelJobSheet) and "Yes" cancels the job. The
// screen stays on while a job runs. Main thread.
class EditJobRunner : public QObject {
    Q_OBJECT
public:
    explicit EditJobRunner(EditJobHost &host);
    ~EditJobRunner() override;

    void editor(EditJob job);
    // Closes the existing-target question as a "No" and the cancel question of the running job
    // without an answer (ui::closedWithoutChoice): the job goes on.
    void hiddenActionSheet();

    bool isRunning() const { return !task_.isNull(); }
    ProgressOverlay *overlay() const { return task_ ? task_->overlay() : nullptr; }
    // The open question: the existing-target one, or the cancel question of the running job.
    ActionSheet *sheet() const;

signals:
    // The running job has ended and its overlay has gone; failureReason says why when the
    // outcome is Failed (the editor's or the save's reason, as the log has it), "" otherwise.
    void jobEnded(jobprogress::Outcome outcome, const std::string &failureReason);

private:
    void askToReplace(EditJob job);
    void editorStart(const EditJob &job, bool replace);

    EditJobHost &host_;
    // The job's worker waits here while the list takes its result; closed when the runner goes.
    std::shared_ptr<MainThreadHandover> handover_ = std::make_shared<MainThreadHandover>();
    QPointer<ActionSheet> question_;
    QPointer<OverlayTask> task_;
    std::shared_ptr<Editor> running_;
};
