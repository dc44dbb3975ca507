#pragma once

#include <QObject>
#include <QPointF>

class FileListViewController;

// The file list screen's gestures, made with the mouse or a touch screen's single touch:
//   - a swipe to the right that starts on the current list (not in its search field, where a
//     drag selects text) goes back one level, or at the top level in portrait to the record
//     page (the screen's backAction);
//   - on either skip button, a swipe to the left steps the skip step down and one to the right
//     steps it up; a long press steps it up when it begins and at every move while held, with
//     the step's bubble shown over the button until the press ends.
// The swipe is watched on every press in the application, because the list's rows take the
// presses made on them; it only looks and never takes an event. Lives as long as the screen's
// view. Main thread.
class FileListGestures : public QObject {
    Q_OBJECT
public:
    explicit FileListGestures(FileListViewController &screen);

    // The least sideways travel of a swipe, and it must be mostly sideways.
    static constexpr double swipeDistance = 50;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addStepGestures();
    bool isOnCurrentList(const QObject *watched) const;

    FileListViewController &screen_;
    QPointF pressPoint_;
    bool tracking_ = false;
};
