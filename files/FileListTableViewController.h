#pragma once

#include "engine/Player.h"
#include "files/CustomTableViewCell.h"
#include "files/FileListModel.h"
#include "files/FileListTableViewControllerDelegate.h"
#include "files/PlayErrorAlert.h"
#include "platform/core/Timer.h"
#include "platform/services/NowPlaying.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class Button;
class TrimPanel;

// One level of the file list: the top level (Documents and, with a cloud container, iCloud),
// one folder, or a search result, drawn by a TableView from a FileListModel. It loads on a
// worker (owned by WorkerThreads, joined at quit) under a progress overlay and installs the
// result on the main thread; it plays the selected recording inline (one player at a time,
// AMRPlayer for "amr", ApplePlayer for the rest) and drives the owner's position slider and
// time labels; and it carries out the row actions (rename, delete, move) for the owner's menus.
//
// For the screens and menus built on it:
//   - the selection: currentItem(), currentUrl(), selectedFileItemList(), tableView()
//   - acting on it: rename(), deleteCurrent(), moveCurrentTo(folder), getNotDisplayFoler()
//   - playback: startPlay(), pausePlay(), stopPlay(), resetPlaying(), currentPlayer()
//   - the overlay: hud() is set while a load, delete or move runs; nothing new starts then
//   - hooks: setWifiShareHook() (the Wi-Fi button), setPreviewHook() (the "Preview" entry)
// From its first player until stopPlay() it receives the desktop's remote commands and fills the
// now-playing display (NowPlaying); a preview player opened over it takes both over while open.
// Main thread only.
class FileListTableViewController : public ViewController,
                                    public TableViewDataSource,
                                    public SearchBarDelegate,
                                    public CustomTableViewCellDelegate,
                                    public RemoteControlReceiver {
    Q_OBJECT
public:
    FileListTableViewController();
    ~FileListTableViewController() override;

    TableView *tableView();

    // Mode, set before the first load.
    void setParentItem(const RecordItem::Ptr &folder) { model_.setParentItem(folder); }
    RecordItem::Ptr parentItem() const { return model_.parentItem(); }
    void setSearchKey(const std::string &key) { model_.setSearchKey(key); }
    const FileListModel &model() const { return model_; }

    // Wiring by the owner.
    void setDelegate(FileListTableViewControllerDelegate *delegate, QObject *lifetime);
    void setTrimViewController(TrimPanel *trim) { trimViewController_ = trim; }
    // The root controller's view: the delete and move overlays cover it, and touches on it are
    // off while a load, delete or move runs.
    void setRootView(QWidget *view) { rootView_ = view; }
    void setControlView(QWidget *view) { controlView_ = view; }
    void setOtherControlViews(const std::vector<QWidget *> &views);
    void setPlaySlider(Slider *slider) { playSlider_ = slider; }
    void setTimeLabel(Label *label) { timeLabel_ = label; }
    void setTimeRightLabel(Label *label) { timeRightLabel_ = label; }
    void addSliderEvent();
    void removeSliderEvent();
    // The Wi-Fi button's action (the Wi-Fi transfer screen lives elsewhere).
    void setWifiShareHook(std::function<void()> hook) { wifiShareHook_ = std::move(hook); }
    // The "Preview" entry's preview player for a playable recording: (item, preview tag); it
    // answers the preview's controller, which lives while the preview is open.
    void setPreviewHook(std::function<QObject *(const RecordItem::Ptr &, int)> hook) { previewHook_ = std::move(hook); }

    // Loading.
    void reloadFiles();
    void newReloadFiles();
    // loaded runs once the rows are listed again: at once, or when a rerun search has ended.
    void reloadData(const std::function<void()> &loaded = {});
    // Redraws every row and header from the tree as it is now: the selection goes, playback and
    // the owner's controls stay as they are.
    void reloadTable();
    void newSearch(const std::function<void()> &loaded = {});
    bool isLoading() const { return isLoading_; }
    bool needSelectFirst() const { return needSelectFirst_; }
    void setNeedSelectFirst(bool value) { needSelectFirst_ = value; }
    bool isWatch() const { return isWatch_; }
    void setIsWatch(bool value) { isWatch_ = value; }
    ProgressOverlay *hud() const { return HUD_; }
    void layoutToOrientation(int orientation, bool isOrientation) override;
    void hiddenSection(int section);
    // The header view of the top level (the search bar and the Wi-Fi button), once shown.
    SearchBar *searchBar() const { return searchBar_; }
    Button *wifiButton() const { return wifiButton_; }

    // Playback.
    void playWithPath(const RecordItem::Ptr &item, bool play = true);
    void startPlay();
    void pausePlay(bool resetIcon = true);
    void resetPlaying();
    void stopPlay(IndexPath indexPath);
    void stopPlay() { stopPlay(tableView()->indexPathForSelectedRow()); }
    void playDidEnd();
    void continuePlay() { startPlay(); }
    void minusSec(double seconds);
    void plusSec(double seconds);
    void setPlayLocation();
    void updateCellDuration();
    void processReadWithIndexPath(IndexPath indexPath);
    void playOrPasue(bool keepPlaying = false);
    void playSliderDown();
    void playSliderChanged();
    void playSliderUp();
    // The headset's and desktop's media keys: play, pause, next (skip forward by the step) and
    // previous (skip back); the toggle and stop arrive as play or pause.
    void remoteControlReceivedWithEvent(RemoteControlEvent event) override;
    bool remoteControlIsPlaying() const override;
    double remoteControlPosition() const override;
    // The preview player opened over the list has gone: the display shows the list's recording.
    void remoteControlReceivingDidResume() override;
    // The now-playing display of the selected recording (with each new player), and its elapsed
    // time (each tick while playing).
    void configNowPlayingInfoCenter();
    void changeProgress();
    bool selectFirst();
    bool previous();
    bool next();
    Player *currentPlayer() const { return soundPlay_.get(); }
    // A player exists, or the preview player is open.
    bool isPlaying() const;
    // The player does not play and no preview player is open.
    bool paused() const;
    // The preview player opened over the list, while it is open.
    QObject *currentPlayViewController() const { return currentPlayViewController_; }
    bool loop() const { return loop_; }
    void setLoop(bool loop) { loop_ = loop; }
    bool isPlayTimerRunning() const { return playTimer_.isValid(); }

    // Shared by every level: the speed (the setter also sets this level's player's rate) and
    // the earpiece route (the setter also applies it to the audio session at once).
    static float speed();
    void setSpeed(float speed);
    static bool isHeadphone();
    void setIsHeadphone(bool isHeadphone);
    // The skip step: "StepSeconds" with 0 or less read as 5 and above 20 as 20.
    static int stepSeconds();

    // Selection and row actions.
    RecordItem::Ptr itemWithIndexPath(IndexPath indexPath) const { return model_.itemWithIndexPath(indexPath); }
    RecordItem::Ptr currentItem() const;
    std::optional<std::string> currentUrl() const;
    std::optional<std::string> urlWithIndexPath(IndexPath indexPath) const;
    // The selected recordings (no folders), oldest first; equal dates in table order.
    RecordItem::List selectedFileItemList() const;
    // The folders the folder picker leaves out for a move of the selection.
    RecordItem::List getNotDisplayFoler() const;
    void rename();
    AlertView *inputAlert() const { return inputAlert_; }
    void deleteCurrent();
    void deleteCurrent(const std::vector<IndexPath> &indexPaths);
    // The row whose delete was committed is no longer pending (its confirmation was declined).
    void cancelDelete();
    void moveCurrentTo(const RecordItem::Ptr &folder);
    void selectedCurrent();
    void hiddenActionSheet();
    void setControlViewEnabled(bool enabled);
    IndexPath needDeleteIndexPath() const { return needDeleteIndexPath_; }
    IndexPath lastIndexPath() const { return lastIndexPath_; }
    // Reselects the row last played when nothing is selected (the level shows again).
    void viewWillAppear();

    // Table callbacks.
    int numberOfSections() override { return model_.numberOfSections(); }
    int numberOfRowsInSection(int section) override { return model_.numberOfRowsInSection(section); }
    double heightForHeaderInSection(int section) override { return model_.heightForHeaderInSection(section); }
    TableViewHeader viewForHeaderInSection(int section) override;
    TableViewCell cellForRowAtIndexPath(IndexPath indexPath) override;
    void didSelectRowAtIndexPath(IndexPath indexPath) override;
    void didDeselectRowAtIndexPath(IndexPath indexPath) override;
    void imageTappedAtIndexPath(IndexPath indexPath) override;
    void headerTappedInSection(int section) override;
    void longPressBeganAtPoint(QPoint point) override;
    void commitDeleteForRowAtIndexPath(IndexPath indexPath) override;
    void previewRowAtIndexPath(IndexPath indexPath) override;
    void customTableViewCellImageTaped(const CustomTableViewCell &cell) override;

    // Search bar callbacks.
    void searchBarTextDidBeginEditing() override;
    void searchBarTextDidEndEditing() override;
    void searchBarSearchButtonClicked() override;
    void searchBarCancelButtonClicked() override;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear() override;

private:
    class PlayerRelay;

    FileListTableViewControllerDelegate *delegate() const;
    void playStatusDidChange();
    // Asks the player to play: false when it cannot (its error() says why).
    bool playerStarted();
    void showPlayError();
    void cancelTrimming();
    void clearWorkingRows();
    void setRootInteraction(bool enabled);
    ProgressOverlay *showOverlay(QWidget *over);
    void loadData();
    void enalbedUI();
    void installHeaderView();
    QString headerTitle(int section);
    void wifiShare();
    void putBackIcon(IndexPath indexPath);
    void selectWalked(IndexPath indexPath);
    // Pauses, moves the player (when there is one) to where position() puts it, and plays;
    // without a player the selected recording plays from its start.
    void skip(const std::function<double(double current, double duration)> &position);
    double trimStart() const;
    double trimEnd() const;
    void setSliderValue(double seconds);
    void showTimes(double elapsed, double remaining);
    void checkHeadphone();
    void deactivateSession();
    bool isRemoteControlReceiver() const;
    void showPlaybackState(NowPlayingState state);
    void endReceivingRemoteControl();
    void reportSeek();
    void alertDidDismiss(int buttonIndex);
    void runOnRows(const std::function<void()> &work);
    bool isModifyingAllowed() const;

    FileListModel model_;
    TableView *table_ = nullptr;
    // The sections' header titles since the table's last reload.
    std::map<int, QString> headerTitles_;
    QPointer<ProgressOverlay> HUD_;
    bool isLoading_ = false;
    bool isNewReload_ = false;
    bool needSelectFirst_ = false;
    bool isWatch_ = false;

    QWidget *headerView_ = nullptr;
    SearchBar *searchBar_ = nullptr;
    Button *wifiButton_ = nullptr;
    QPointer<AlertView> inputAlert_;
    PlayErrorAlert playErrorAlert_;

    IndexPath lastIndexPath_;
    IndexPath needReselectIndexPath_;
    IndexPath modifyIndexPath_;
    std::weak_ptr<RecordItem> modifyData_;
    IndexPath needDeleteIndexPath_;
    std::weak_ptr<RecordItem> needDeleteItem_;

    std::shared_ptr<Player> soundPlay_;
    std::shared_ptr<PlayerRelay> relay_;
    // Counts the players made: a report is acted on only by the generation it came from.
    uint64_t playerGeneration_ = 0;
    // From the first player until stopPlay(): the list is among the remote-command receivers.
    bool receivesRemoteControl_ = false;
    Timer playTimer_;
    Timer selectDelay_;
    bool isPlayControl_ = false;
    bool loop_ = false;

    QPointer<QObject> delegateLifetime_;
    FileListTableViewControllerDelegate *delegate_ = nullptr;
    TrimPanel *trimViewController_ = nullptr;
    QPointer<QWidget> rootView_;
    QPointer<QWidget> controlView_;
    std::vector<QPointer<QWidget>> otherControlViews_;
    QPointer<Slider> playSlider_;
    QPointer<Label> timeLabel_;
    QPointer<Label> timeRightLabel_;
    std::vector<QMetaObject::Connection> sliderConnections_;
    std::function<void()> wifiShareHook_;
    std::function<QObject *(const RecordItem::Ptr &, int)> previewHook_;
    QPointer<QObject> currentPlayViewController_;
};
