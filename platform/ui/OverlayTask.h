#pragma once

#include "platform/ui/ActionSheet.h"
#include "platform/ui/ProgressOverlay.h"

#include <QObject>
#include <QPointer>
#include <functional>

// One long task (an import, an edit job, an export) under a progress overlay that covers a
// view, with the tap-to-cancel question. The overlay starts with "Loading" and the spinner,
// runs the task on its own thread and hides when the task returns, after showing the task's end
// state for a moment (ProgressOverlay).
//
// A tap inside the overlay's box while canCancel() answers true asks "ConfirmCancel" in a sheet
// with the given tag (red "Yes" at index 0, cancel "No"): on the pad from the box, elsewhere in
// the covered view. "Yes" calls cancel() when canCancel() still answers true. When the task has
// returned the question no longer applies: it goes without an answer (ui::closedWithoutChoice),
// and the overlay, still up with the end state, takes the tap that was meant for it. When the
// overlay has hidden, finished() is emitted. The object belongs to its overlay and goes with
// it; holders keep a QPointer. Main thread.
class OverlayTask : public QObject {
    Q_OBJECT
public:
    struct Cancelling {
        int tag = 0;
        std::function<bool()> canCancel;
        std::function<void()> cancel;
    };
    using Task = std::function<void(ProgressOverlay &overlay)>;

    static OverlayTask *start(QWidget *view, Cancelling cancelling, Task task);
    // The overlay of a task that covers view now, or none.
    static ProgressOverlay *coveringOverlay(QWidget *view);

    ProgressOverlay *overlay() const { return overlay_; }
    ActionSheet *sheet() const { return sheet_; }
    // Closes an open question without an answer.
    void dismissQuestion();

signals:
    void finished();

private:
    OverlayTask(ProgressOverlay *overlay, Cancelling cancelling);
    void tapped(QPointF point);
    void answered(ActionSheet *sheet, int index);

    ProgressOverlay *overlay_;
    Cancelling cancelling_;
    QPointer<ActionSheet> sheet_;
};
