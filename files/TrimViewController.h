#pragma once

#include "files/TrimPanel.h"
#include "files/ZelTrimControl.h"
#include "platform/ui/ViewController.h"

#include <QPointer>

class Button;
class ImageView;
class Label;
class TrimViewController;

// What the trim panel tells the file list screen. Every operation does nothing unless overridden.
class TrimViewControllerDelegate {
public:
    virtual ~TrimViewControllerDelegate() = default;
    virtual void trimViewControllerCancel(TrimViewController *) {}
    virtual void trimViewControllerDone(TrimViewController *) {}
    // A handle is about to move: pause playback.
    virtual void trimViewControllerValueWillChange(TrimViewController *) {}
    // A handle moved: play from the start (playLeft), from near the end (playRight) or on.
    virtual void trimViewControllerValueDidiChange(TrimViewController *, bool playLeft, bool playRight)
    {
        (void)playLeft;
        (void)playRight;
    }
};

// The trim panel, in the playback bar's place while trimming: the trim control over the
// recording's length, Cancel and TrimAction. It knows nothing of files: it works in seconds of
// the length the screen sets. Main thread only.
class TrimViewController : public ViewController, public TrimPanel, public ZelTrimControlDelegate {
    Q_OBJECT
public:
    TrimViewController() = default;

    void setDelegate(TrimViewControllerDelegate *delegate, QObject *lifetime);

    // TrimPanel.
    double startTime() const override;
    double endTime() const override;
    void setCurrentTime(double seconds) override;
    void setDuration(double seconds) override;
    bool isShown() const override;
    // The end earlier, then play near the end; the start later, then play from the start.
    void minusSec(double seconds) override;
    void plusSec(double seconds) override;

    double duration() const;
    double currentTime() const;

    // Portrait (1, 2): the screen's shorter side; landscape: half the longer side.
    static double widthWithOrientation(int orientation);
    // Fits the panel to width (the file list screen's), 109 high.
    void layoutToWidth(double width);
    void layoutToOrientation(int orientation, bool isOrientation) override;

    void cancelAction() override;
    void doneAction();

    ZelTrimControl *trimControl();
    Button *cancelButton() const { return cancelButton_; }
    Button *doneButton() const { return doneButton_; }

    // ZelTrimControlDelegate.
    void trimControlWillChangeValue(ZelTrimControl *) override;
    void trimControlDidChangeValue(ZelTrimControl *, bool playLeft, bool playRight) override;

protected:
    void loadView() override;

private:
    TrimViewControllerDelegate *delegate() const;
    Button *makeButton(const char *image, const char *key, Label **label);

    QPointer<QObject> delegateLifetime_;
    TrimViewControllerDelegate *delegate_ = nullptr;
    ImageView *backgroundView_ = nullptr;
    ZelTrimControl *trimControl_ = nullptr;
    Button *cancelButton_ = nullptr;
    Label *cancelLabel_ = nullptr;
    Button *doneButton_ = nullptr;
    Label *doneLabel_ = nullptr;
};
