#pragma once

#include <QWidget>

// The common life of the views that come and go over a screen (action sheets, alerts): laid
// over a host view, covering it and following its size; dismissed once, after which it leaves
// the screen, reports didDismiss(index) from the event loop and deletes itself. Holders keep a
// QPointer. Main thread.
class TransientView : public QWidget {
    Q_OBJECT
public:
    bool isDismissed() const { return dismissed_; }

signals:
    void didDismiss(int buttonIndex);

protected:
    // Covers host (over its other subviews) and lays out.
    void cover(QWidget *host);
    // The first call hides the view and reports index; later calls do nothing.
    void dismissWith(int index);
    // Places the contents for the covered size; run at cover() and on every resize of the host.
    virtual void layOut() {}
    // Whether the covered view shows dimmed behind the contents.
    void setDimmed(bool dimmed) { dimmed_ = dimmed; }
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool dismissed_ = false;
    bool dimmed_ = false;
};
