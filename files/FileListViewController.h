#pragma once

#include "files/FileListTableViewControllerDelegate.h"
#include "pages/FileListPage.h"
#include "pages/Navigator.h"
#include "platform/ui/ViewController.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class FileListActions;
class FileListPlaybackBar;
class FileListTableViewController;
class ImageView;
class Player;
class PreviewPresenter;
class TableView;
class TrimViewController;

// The second page of the root controller: the recordings. It owns a stack of list levels
// (FileListTableViewController: the top level, then folders and search results pushed above
// it; only the last one shows and is current), moves between them, and owns the playback bar
// under them (FileListPlaybackBar), whose actions work on the current level.
//
// For the menus, panels and jobs built on it:
//   - current(): the current level's view; its session() holds the level's selection, player
//     and row actions
//   - bar(): the playback bar, its actions and the anchors of the menus shown from it
//   - actions(): the menus, sharing, trim mode and the one edit job runner of the screen
//   - hooks (std::function members, each empty until its feature fills it): see Hooks below
//   - trim: setTrimPanel() gives every level and the bar the panel that bounds playback;
//     the bar shows it in its place; leaveTrimMode() closes it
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
    // The playback bar, made with the view.
    FileListPlaybackBar &bar() const { return *bar_; }
    // The panel trim mode shows, or none: every level and the bar take it from here.
    void setTrimPanel(TrimViewController *trim);
    TrimViewController *trimPanel() const { return trimPanel_; }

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

    // One step back, from the bar's back button or the swipe: to the level below, or from the
    // top level in portrait to the record page. Whether a level was left.
    bool goBack();
    // The right swipe, ended at point (the screen's coordinates): goes back when it started on
    // the current level.
    void backAction(QPoint point);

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
    void layoutCurrentLevel();
    void leaveTrimMode();
    void setRootTouches(bool enabled);
    bool isPortrait() const;

    Navigator &navigator_;
    Hooks hooks_;
    std::unique_ptr<PreviewPresenter> previewPresenter_;
    TrimViewController *trimPanel_ = nullptr;
    // Made with the view; outlives the levels, which show their players in it.
    std::unique_ptr<FileListPlaybackBar> bar_;
    std::vector<std::unique_ptr<FileListTableViewController>> viewControllers_;
    FileListTableViewController *fileListTableViewController_ = nullptr;

    ImageView *backgroundView_ = nullptr;
    QPointer<QWidget> handView_;
    // Dropped first when the screen goes: trim mode and a running job end while the levels exist.
    std::unique_ptr<FileListActions> actions_;
};
