#pragma once

#include "files/PeekSession.h"
#include "files/PlayErrorAlert.h"
#include "platform/ui/ViewController.h"
#include "store/RecordItem.h"

#include <QPointer>
#include <memory>
#include <string>

class Button;
class Label;
class PlayViewController;
class Slider;
class ValueBubble;
class WaveformView;

// What the preview player tells the list that made it; each operation does nothing unless
// overridden.
class PlayViewControllerDelegate {
public:
    virtual ~PlayViewControllerDelegate() = default;
    // One of the preview's actions was chosen (its index in the list's menu for the tag).
    virtual void playViewControllerWithButtonIndex(PlayViewController *controller, int index)
    {
        (void)controller, (void)index;
    }
    // 0: the skip step changed; 1: the preview player is going away.
    virtual void playViewControllerStatusDidChange(PlayViewController *controller, int status)
    {
        (void)controller, (void)status;
    }
};

// The preview player of one recording: its name over a rolling waveform of what plays, playing
// at once. As a peek it shows only the name and the waveform; after the pop (showControl) it is a
// full player with a position slider, play and pause, skips by the step (a long press or a
// sideways swipe on a skip button changes the step) and Done. On the desktop a click on the peek
// pops it, its context menu holds the preview's actions, and Escape or a click beside it releases
// it (popRequested, releaseRequested; the list acts on both). Main thread.
class PlayViewController : public ViewController, public PeekSession::Delegate {
    Q_OBJECT
public:
    PlayViewController();
    ~PlayViewController() override;

    void setDelegate(PlayViewControllerDelegate *delegate, QObject *delegateLifetime);
    void setTag(int tag) { tag_ = tag; }
    int tag() const { return tag_; }
    void setCurrentItem(const RecordItem::Ptr &item) { currentItem_ = item; }
    RecordItem::Ptr currentItem() const { return currentItem_.lock(); }
    void setCurrentUrl(const std::string &path) { currentUrl_ = path; }
    const std::string &currentUrl() const { return currentUrl_; }

    // The session behind the controls; built with the view.
    PeekSession *session() const { return session_.get(); }
    bool isFullScreen() const { return session_ && session_->isFullScreen(); }
    // The pop: the controls and the status strip show.
    void showControl();
    // Sends the chosen preview action to the delegate.
    void chooseAction(int index);

    // Views, for the list and for tests.
    WaveformView *audioPlot() const { return audioPlot_; }
    Label *titleView() const { return titleView_; }
    QWidget *controlView() const { return controlView_; }
    Slider *playSlider() const { return playSlider_; }
    Button *playButton() const { return playButton_; }
    Button *pauseButton() const { return pauseButton_; }
    Button *minusSecButton() const { return minusSecButton_; }
    Button *plusSecButton() const { return plusSecButton_; }
    Label *timeLeftLabel() const { return timeLeftLabel_; }
    Label *timeRightLabel() const { return timeRightLabel_; }
    Button *doneButton() const { return doneButton_; }
    // The step's bubble while a skip button is held.
    ValueBubble *stepPopover() const { return stepPopover_; }

signals:
    void popRequested();
    void releaseRequested();

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewDidAppear() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // What the session reports.
    void peekPlayingDidChange(bool playing) override;
    void peekCannotPlay(const std::string &reason) override;
    void peekPositionDidChange(double current, double duration) override;
    void peekDidPlayBlock(const std::vector<float> &samples) override;
    void peekStepDidChange(int step) override;

private:
    Button *makeSkipButton(const char *prefix, void (PeekSession::*action)());
    void showActionsMenu(QPoint globalPosition);
    void playSliderUp();
    void setSkipTitles(int step);
    void stepPopoverWithView(QWidget *button, const QString &prefix);
    void hiddenStepPopover();

    PlayViewControllerDelegate *delegate_ = nullptr;
    QPointer<QObject> delegateLifetime_;
    int tag_ = 0;
    std::weak_ptr<RecordItem> currentItem_;
    std::string currentUrl_;
    std::unique_ptr<PeekSession> session_;

    WaveformView *audioPlot_ = nullptr;
    QWidget *statusBarView_ = nullptr;
    Label *titleView_ = nullptr;
    QWidget *controlView_ = nullptr;
    QWidget *lineView_ = nullptr;
    Button *doneButton_ = nullptr;
    Slider *playSlider_ = nullptr;
    Label *timeLeftLabel_ = nullptr;
    Label *timeRightLabel_ = nullptr;
    Button *playButton_ = nullptr;
    Button *pauseButton_ = nullptr;
    Button *plusSecButton_ = nullptr;
    Button *minusSecButton_ = nullptr;
    QPointer<ValueBubble> stepPopover_;
    PlayErrorAlert playErrorAlert_;
    QString stepPrefix_; // "-" or "+": the skip button the bubble belongs to
};
