#pragma once

#include <QWidget>

class QKeyEvent;

// The common life of the views that come and go over a screen (action sheets, alerts,
// popovers): laid over a host view, covering it and following its size; dismissed once, after
// which it leaves the screen, reports didDismiss(index) from the event loop and deletes itself.
// Holders keep a QPointer.
//
// The one shown last in a window takes its keyboard, as a desktop dialog does: Return and
// Escape typed anywhere in the window (in a text field of its own too) go to returnPressed()
// and escapePressed(), its default and its cancel answer; other keys reach only its own
// views, never the screen under it, and the window's shortcuts wait. Main thread.
class TransientView : public QWidget {
    Q_OBJECT
public:
    ~TransientView() override;

    bool isDismissed() const { return dismissed_; }
    // Whether a view of this kind shows over window now.
    static bool isShownIn(const QWidget *window);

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
    // The default and the cancel answer of the keyboard; neither does anything unless overridden.
    virtual void returnPressed() {}
    virtual void escapePressed() {}
    // Other keys typed while shown (arrows, Tab); true when taken.
    virtual bool otherKeyPressed(int key) { (void)key; return false; }
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool showsIn(const QWidget *window) const;
    // Whether this is the view shown last in the receiver's window.
    bool takesKeysFor(QObject *receiver) const;
    bool keyEvent(QObject *receiver, QKeyEvent *event);
    void leaveKeyboard();

    bool dismissed_ = false;
    bool dimmed_ = false;
};
