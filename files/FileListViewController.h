#pragma once

#include "files/FileListTableViewControllerDelegate.h"
#include "files/PlaybackBar.h"
#include "pages/FileListPage.h"
#include "pages/Navigator.h"
#include "platform/ui/ValueBubble.h"
#include "platform/ui/ViewController.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Button;
class FileListActions;
class PreviewPresenter;
class Player;
class FileListTableViewController;
class ImageView;
class Label;
class Slider;
class TableView;
class TrimViewController;

// The second page of the root controller: the recordings. It owns a stack of list levels
// (FileListTableViewController: the top level, then folders and search results pushed above
// it; only the last one shows and is current) and the playback bar under them: position slider
// with elapsed and remaining time, back and export buttons, skip back and forward by the step,
// play and pause, speed, loop, earpiece and Edit.
//
// For the menus, panels and jobs built on it:
//   - current(): the current level's view; its session() holds the level's selection, player
//     and row actions
//   - actions(): the menus, sharing, trim mode and the one edit job runner of the screen
//   - hooks (std::function members, each empty until its feature fills it): see Hooks below
//   - trim: setTrimPanel() gives every level the panel that bounds playback; trimContainer()
//     is the view that holds it in trim mode; leaveTrimMode() closes it
//   - handView(): the anchor for popovers in the root controller's view
//   - navigator(): the holder of the pages (root view, paging, layout)
// Main thread only.
class FileListViewController : public ViewController,
                               public FileListPage,
                               public FileListTableViewControllerDelegate {
    Q_OBJECT
public:
    // The seams other features fill. Each is called on the main thread with this screen.
    struct Hooks {
        // The export buttons and a long press on a row: the action sheet for the selection.
        std::function<void(FileListViewController &)> exportAction;
        // A row's delete was committed: confirm, then call current()->session().deleteCurrent().
        std::function<void(FileListViewController &)> confirmDelete;
        // A choice made in the preview player: (the preview's tag, button index).
        std::function<void(FileListViewController &, int tag, int buttonIndex)> processWithTag;
        // The Wi-Fi button of the top level.
        std::function<void(FileListViewController &)> wifiShare;
        // Leaving trim mode (making, pushing or popping a level, stopPlay).
        std::function<void(FileListViewController &)> leaveTrimMode;
        // A transfer to the watch ended: the sending overlay hides.
        std::function<void(FileListViewController &, bool sent)> fileTransferFinished;
        // The menus' "MoveTo": the folder picker for the selection, in the panel popover.
        std::function<void(FileListViewController &)> moveTo;
        // The editing menu's "JoinAction" and "MixAction": the join and mix panels.
        std::function<void(FileListViewController &)> unionFiles;
        std::function<void(FileListViewController &)> mergerFiles;
        // hiddenActionSheet: the open popover goes without animation.
        std::function<void(FileListViewController &)> dismissPopover;
    };

    explicit FileListViewController(Navigator &navigator);
    ~FileListViewController() override;

    Hooks &hooks() { return hooks_; }
    FileListActions &actions() { return *actions_; }
    // The preview player and the review question.
    PreviewPresenter &previewPresenter() { return *previewPresenter_; }
    Navigator &navigator() const { return navigator_; }
    void setTrimPanel(TrimViewController *trim);

    // The stack; entry 0 is the top level, the last is current.
    FileListTableViewController *current() const { return fileListTableViewController_; }
    const std::vector<std::unique_ptr<FileListTableViewController>> &viewControllers() const { return viewControllers_; }

    // The list page's contract (FileListPage).
    bool isLoading() const override;
    bool paused() const override;
    bool isPlaying() const override;
    Player *currentPlayer() const;
    RecordItem::Ptr currentItem() const;
    TableView *tableView() const;
    int stepSeconds() const override;
    static void setStepSeconds(int seconds);
    void selectNewRecording(bool byWatch) override;
    bool selectFirst() override;
    bool previous() override;
    bool next() override;
    void play() override;
    void pause() override;
    void plus() override;
    void minus() override;
    void stopPlay() override;
    void reloadFiles() override;
    void newReloadFiles() override;
    void back() override;
    void hiddenActionSheet() override;
    void setUserInteractionEnabled(bool enabled) override;
    void layoutToOrientation(int orientation, bool isOrientation) override;
    QWidget *handView() const { return handView_; }
    double currentPlayerDuration() const override;
    double currentPlayerTime() const override;
    std::string currentItemName() const override;
    void didFinishFileTransfer(bool sent) override;

    // The bar.
    Slider *playSlider() const { return playSlider_; }
    Label *timeLabel() const { return timeLabel_; }
    Label *timeRightLabel() const { return timeRightLabel_; }
    Button *backButton() const { return backButton_; }
    Button *exportButton() const { return exportButton_; }
    Button *minusSecButton() const { return minusSecButton_; }
    Button *plusSecButton() const { return plusSecButton_; }
    Button *playButton() const { return playButton_; }
    Button *pauseButton() const { return pauseButton_; }
    Button *speedButton() const { return speedButton_; }
    Button *loopButton() const { return loopButton_; }
    Button *speakerButton() const { return speakerButton_; }
    Button *editButton() const { return editButton_; }
    Label *editLabel() const { return editLabel_; }
    QWidget *bottomView() const { return bottomView_; }
    // A clear view with the full export button's frame in the bar: the pad's menus point at it.
    QWidget *exportAreaView() const { return exportAreaView_; }
    QWidget *trimContainer() const { return trimContainer_; }
    ValueBubble *stepPopover() const { return stepPopover_; }

    // The bar's controls, then the bar, then the trim container, each in front of its siblings.
    void bringControlToFront();

    // The bar's actions.
    void backAction();
    void exportAction();
    void minusSecAction();
    void plusSecAction();
    void playAction();
    void pauseAction();
    void speedAction();
    void loopAction();
    void speakerAction();
    void editAction();
    // The right swipe, ended at point (the screen's coordinates).
    void backAction(QPoint point);
    // Skip step gestures: one step up or down, with the sign of the button ("-" or "+").
    void stepUp(const QString &sign);
    void stepDown(const QString &sign);
    void stepPopoverWithView(QWidget *button, const QString &sign);
    void hiddenStepPopover();

    // FileListTableViewControllerDelegate.
    void fileListTableViewControllerPopAction(FileListTableViewController *) override;
    void fileListTableViewControllerNeedBack(FileListTableViewController *) override;
    void fileListTableViewControllerNeedDelete(FileListTableViewController *) override;
    void fileListTableViewControllerPlayStatusDidChange(FileListTableViewController *) override;
    void fileListTableViewControllerControlStatusDidChange(FileListTableViewController *) override;
    void fileListTableViewControllerStartPlay(FileListTableViewController *) override;
    void fileListTableViewControllerNavToItem(FileListTableViewController *, const RecordItem::Ptr &) override;
    void fileListTableViewControllerSearchWithKey(FileListTableViewController *, const std::string &) override;
    void fileListTableViewControllerWithButtonIndex(FileListTableViewController *, int, int) override;

protected:
    void loadView() override;
    void viewWillLayoutSubviews() override;

private:
    FileListTableViewController *newFileListTableViewController(double x);
    void push(const std::function<void(FileListTableViewController &)> &mode);
    void popLevel();
    void dropLevelsAbove(size_t count);
    void toRecordPage();
    // The export buttons of the top level.
    void makeBar();
    Button *makeSkipButton(const QString &sign);
    Button *makeFloatingButton(int tag);
    void layoutCurrentLevel();
    // Places the controls by the screen's width in the bar (or the trim panel in its place).
    void layoutControls(double width);
    void placeControl(Button *button, QWidget *parent, const QRectF &frame, bool visible);
    void setSkipTitles();
    // The export button for the orientation and a stack of that many levels.
    void showExport(bool portrait, size_t levels);
    Button *button(playbackbar::Control control) const;
    void leaveTrimMode();
    void setRootTouches(bool enabled);
    bool isPortrait() const;
    void applyPadHideRules();

    Navigator &navigator_;
    Hooks hooks_;
    std::unique_ptr<PreviewPresenter> previewPresenter_;
    TrimViewController *trimPanel_ = nullptr;
    std::vector<std::unique_ptr<FileListTableViewController>> viewControllers_;
    FileListTableViewController *fileListTableViewController_ = nullptr;

    ImageView *backgroundView_ = nullptr;
    QWidget *bottomView_ = nullptr;
    ImageView *bottomBackgroundView_ = nullptr;
    QWidget *trimContainer_ = nullptr;
    Slider *playSlider_ = nullptr;
    Label *timeLabel_ = nullptr;
    Label *timeRightLabel_ = nullptr;
    Button *backButton_ = nullptr;
    ImageView *backImageView_ = nullptr;
    Button *fullExportButton_ = nullptr;
    ImageView *fullExportImageView_ = nullptr;
    Button *smallExportButton_ = nullptr;
    ImageView *smallExportImageView_ = nullptr;
    Button *exportButton_ = nullptr;
    QWidget *exportAreaView_ = nullptr;
    Button *minusSecButton_ = nullptr;
    Button *plusSecButton_ = nullptr;
    Button *playButton_ = nullptr;
    Button *pauseButton_ = nullptr;
    Button *speedButton_ = nullptr;
    Button *loopButton_ = nullptr;
    Button *speakerButton_ = nullptr;
    Button *editButton_ = nullptr;
    Label *editLabel_ = nullptr;
    QPointer<ValueBubble> stepPopover_;
    QPointer<QWidget> handView_;
    // Dropped first when the screen goes: trim mode and a running job end while the levels exist.
    std::unique_ptr<FileListActions> actions_;
};
