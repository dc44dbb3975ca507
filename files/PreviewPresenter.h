#pragma once

#include "files/PlayViewController.h"
#include "files/ReviewPrompt.h"
#include "platform/ui/ActionSheet.h"

#include <QObject>
#include <QPointer>
#include <memory>

class FileListViewController;

// The file list screen's preview player and review question. The preview opens over the root
// view as a peek (inset, name and waveform), a click pops it to the whole root view with its
// controls, and Escape, a click beside the peek or Done releases it; its actions go to the
// screen's menu dispatcher (the processWithTag hook) with the preview's tag. The review question
// is checked at each start of playback and shown as an action sheet (tag 100), unless that play
// failed or something else is open over the window: then it waits for a later start of
// playback. hiddenActionSheet() closes it without an answer. Main thread.
class PreviewPresenter : public QObject, public PlayViewControllerDelegate {
    Q_OBJECT
public:
    explicit PreviewPresenter(FileListViewController &screen);
    ~PreviewPresenter() override;

    // Opens the preview of a playable recording; a preview already open is released first.
    void showPreview(const RecordItem::Ptr &item, int tag);
    PlayViewController *playViewController() const { return playViewController_.get(); }
    void popPreview();
    void releasePreview();

    // The review question at a start of playback (checkReivew, then showReview when due).
    void checkReivew();
    ReviewPrompt &review() { return review_; }
    ActionSheet *reviewSheet() const { return sheet_; }
    void hiddenActionSheet();

    void playViewControllerWithButtonIndex(PlayViewController *controller, int index) override;
    void playViewControllerStatusDidChange(PlayViewController *controller, int status) override;

private:
    void showReview();
    QRect peekFrame() const;

    FileListViewController &screen_;
    std::unique_ptr<PlayViewController> playViewController_;
    QPointer<QWidget> backdrop_;
    ReviewPrompt review_;
    QPointer<ActionSheet> sheet_;
};
