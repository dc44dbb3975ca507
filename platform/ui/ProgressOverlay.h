#pragma once

#include "platform/ui/ProgressDisplay.h"

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

// Covers a view while one task runs: a dark box in the middle with a spinner, a round
// progress ring or a custom image (modes), and a label under it. The cover takes every tap
// on the view; tapped() reports each with its point, so the app can ask about cancelling only
// for taps inside boxRect().
//
// showWhileExecuting() shows the overlay, runs the task on a worker thread of the overlay's
// own and, when the task returns, reports taskReturned() and hides the overlay. An end state
// (the custom view: "Completed", "Cancelled", "Failed") stays on screen for endStateSeconds
// first, so it is seen; the cover keeps taking taps meanwhile, and no tap skips it. The setters
// of mode, label, progress and image may be called from any thread (the task's own included);
// the screen follows on the main thread. After hiding, the overlay reports wasHidden() and
// deletes itself, so holders keep a QPointer. Destroying it while its task runs waits for the
// task.
class QPainter;

class ProgressOverlay : public QWidget, public ProgressDisplay {
    Q_OBJECT
public:
    static constexpr double endStateSeconds = 1.0;

    explicit ProgressOverlay(QWidget *coveredView);
    ~ProgressOverlay() override;

    void setMode(Mode mode) override;
    Mode mode() const;
    void setLabelText(const QString &text) override;
    QString labelText() const;
    void setProgress(float progress) override;
    float progress() const;
    void setCustomImage(const std::string &name) override;
    std::string customImage() const;

    // The box in the overlay's (and the covered view's) coordinates.
    QRectF boxRect() const;

    void show();
    void showWhileExecuting(std::function<void()> task);
    void hide();
    void hideAfterDelay(double seconds);
    // Hides at once, or after endStateSeconds while an end state shows.
    void hideAfterEndState();
    bool isRunning() const { return worker_.joinable(); }

signals:
    void tapped(QPointF point);
    // The task of showWhileExecuting() has returned; the overlay is still shown.
    void taskReturned();
    void wasHidden();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void updateIndicator();
    void taskFinished();
    // The spinner's, ring's or image's square in the box.
    QRectF indicatorRect() const;
    // The label's width, and its height with the space above it; empty without a label.
    QSizeF labelSize(const QString &text) const;
    void drawRingTrack(QPainter &painter, const QRectF &ring);
    // The ring's arc for the progress: equal spans draw the same ring.
    static int ringSpan(float progress);

    mutable std::mutex mutex_;
    Mode mode_ = Mode::Indeterminate;
    QString label_;
    float progress_ = 0;
    std::string imageName_;

    // A screen update is queued on the main thread; setters from a busy worker add no more.
    std::atomic<bool> refreshQueued_ = false;
    QPixmap image_;
    mutable QString measuredLabel_;
    mutable QSizeF labelSize_;
    QImage track_;
    QRectF trackRing_; // where the ring lies in track_
    QTimer spinner_;
    int spinnerStep_ = 0;
    std::thread worker_;
    bool hidden_ = false;
};
