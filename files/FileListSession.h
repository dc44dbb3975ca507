#pragma once

#include "engine/Player.h"
#include "files/FileListModel.h"
#include "platform/core/Scheduler.h"
#include "platform/services/NowPlaying.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TrimPanel;

// One level of the file list without its widgets: the section model and its loading (on a
// worker, installed on the main thread), the selection's row actions (rename, delete and move,
// the latter two on workers), inline playback of the selected recording with its player, the
// 0.01 s position timer and the desktop's remote commands, and the walks that select the first,
// previous or next recording. The level's view (FileListTableViewController) feeds it the
// user's touches and the answers of what it shows, and renders what it reports through its
// Delegate; the table's selection and editing mode are the view's, read through the Delegate.
//
// Loading and the row actions put up an overlay (the level's view while loading, the root view
// while deleting or moving): while it is up (isBusy) no new load, delete or move starts; the view
// answers overlayDidHide() once it has gone.
//
// Playback states (see isPlaying(), paused()): stopped (no player), prepared (a player paused
// at the trim start, after a touch on a recording), playing (the timer runs), paused.
//
// Main thread only.
class FileListSession : public QObject, public RemoteControlReceiver {
    Q_OBJECT
public:
    // What the session asks of its view and, through the view, of the level's owner.
    class Delegate {
    public:
        virtual ~Delegate() = default;

        // The table.
        virtual std::vector<IndexPath> indexPathsForSelectedRows() const = 0;
        virtual bool isEditing() const = 0;
        // Rows and headers drawn anew from the model; the table's selection goes.
        virtual void reloadTable() = 0;
        virtual void reloadRow(IndexPath indexPath) = 0;
        virtual void selectRow(IndexPath indexPath, bool animated) = 0;
        virtual void deselectRow(IndexPath indexPath, bool animated) = 0;
        virtual void scrollToTop() = 0;
        // The search bar gives up the keyboard.
        virtual void resignSearchBar() {}

        // The overlay of a load (over the level) or a delete or move (over the root view), and
        // the root view's touches.
        virtual void showOverlay(bool overRootView) = 0;
        virtual void hideOverlay() = 0;
        virtual void setRootInteraction(bool enabled) = 0;

        // The owner's bar: its controls usable or not (tag 200 too, or not), the position
        // slider touchable or not.
        virtual void controlsDidChange(bool enabled, bool fileControlsEnabled, bool sliderTouchable) = 0;
        // The position slider's range and value, and its bubble (shown with a text, or hidden).
        virtual void sliderDidChange(double minimum, double maximum, double value) = 0;
        virtual void sliderBubbleDidChange(const std::optional<std::string> &text) { (void)text; }
        // The elapsed and remaining times.
        virtual void timesDidChange(double elapsed, double remaining) = 0;

        // Questions and messages.
        // The name alert, filled with the name; answered by nameAlertDidDismiss().
        virtual void showNameAlert(const std::string &name) = 0;
        virtual void showRenameRefused() = 0;
        // The recording as the list names it, and the player's reason.
        virtual void showPlayError(const std::string &name, const std::string &reason) = 0;
        // The preview player of a playable recording with its share tag; answers the preview's
        // controller, which lives while the preview is open, or none.
        virtual QObject *showPreview(const RecordItem::Ptr &item, int tag) = 0;

        // The level's owner.
        virtual void playStatusDidChange() {}
        virtual void startedPlay() {}
        virtual void navToItem(const RecordItem::Ptr &folder) { (void)folder; }
        virtual void needBack() {}
        virtual void needDelete() {}
        virtual void popAction() {}
        virtual void searchWithKey(const std::string &key) { (void)key; }
    };

    explicit FileListSession(Delegate &delegate, Scheduler &scheduler = Scheduler::mainLoop());
    ~FileListSession() override;

    // Mode, set before the first load.
    void setParentItem(const RecordItem::Ptr &folder) { model_.setParentItem(folder); }
    void setSearchKey(const std::string &key) { model_.setSearchKey(key); }
    const FileListModel &model() const { return model_; }
    void setTrimViewController(TrimPanel *trim) { trimViewController_ = trim; }
    void hiddenSection(int section);

    // Loading.
    void reloadFiles();
    void newReloadFiles();
    void reloadData(const std::function<void()> &loaded = {});
    void newSearch(const std::function<void()> &loaded = {});
    bool isLoading() const { return isLoading_; }
    bool needSelectFirst() const { return needSelectFirst_; }
    void setNeedSelectFirst(bool value) { needSelectFirst_ = value; }
    bool isWatch() const { return isWatch_; }
    void setIsWatch(bool value) { isWatch_ = value; }
    bool isBusy() const { return busy_; }
    void overlayDidHide();

    // Touches.
    void didSelectRowAtIndexPath(IndexPath indexPath);
    void didDeselectRowAtIndexPath(IndexPath indexPath);
    void customTableViewCellImageTaped(IndexPath indexPath);
    void handleLongPress(IndexPath indexPath);
    void commitDeleteForRowAtIndexPath(IndexPath indexPath);
    void previewRowAtIndexPath(IndexPath indexPath);
    void headerTappedInSection(int section);
    void viewWillAppear();

    // Playback.
    void playWithPath(const RecordItem::Ptr &item, bool play = true);
    // A selected recording without a player gets one, paused, as a touch on its row gives it.
    void prepareSelected();
    void startPlay();
    void pausePlay(bool resetIcon = true);
    void resetPlaying();
    void stopPlay(IndexPath indexPath);
    void stopPlay();
    void playDidEnd();
    void minusSec(double seconds);
    void plusSec(double seconds);
    // Moves the player to the position (the trim handles' preview) and shows it.
    void seekTo(double seconds);
    void setPlayLocation();
    void playSliderDown(double value);
    void playSliderChanged(double value);
    void playSliderUp(double value);
    bool selectFirst();
    bool previous();
    bool next();
    Player *currentPlayer() const { return soundPlay_.get(); }
    bool isPlaying() const;
    bool paused() const;
    bool loop() const { return loop_; }
    void setLoop(bool loop) { loop_ = loop; }
    bool isPlayTimerRunning() const { return playTimer_ != 0; }
    static float speed();
    void setSpeed(float speed);
    static bool isHeadphone();
    void setIsHeadphone(bool isHeadphone);
    static int stepSeconds();

    void remoteControlReceivedWithEvent(RemoteControlEvent event) override;
    bool remoteControlIsPlaying() const override;
    double remoteControlPosition() const override;
    void remoteControlReceivingDidResume() override;

    // Selection and row actions.
    RecordItem::Ptr currentItem() const;
    IndexPath indexPathForSelectedRow() const;
    std::optional<std::string> currentUrl() const;
    RecordItem::List selectedFileItemList() const;
    RecordItem::List getNotDisplayFoler() const;
    void rename();
    void nameAlertDidDismiss(int buttonIndex, const std::string &typed);
    void deleteCurrent();
    void deleteCurrent(const std::vector<IndexPath> &indexPaths);
    void cancelDelete();
    void moveCurrentTo(const RecordItem::Ptr &folder);
    void selectedCurrent();
    void setControlViewEnabled(bool enabled);
    IndexPath needDeleteIndexPath() const { return needDeleteIndexPath_; }

private:
    class PlayerRelay;

    void enabledUI();
    void loadData();
    void startBusy(bool overRootView);
    void runOnRows(const std::function<void()> &work);
    void clearWorkingRows();
    void putBackIcon(IndexPath indexPath);
    void processReadWithIndexPath(IndexPath indexPath);
    void updateCellDuration();
    void selectWalked(IndexPath indexPath);
    void skip(const std::function<double(double current, double duration)> &position);
    double trimStart() const;
    double trimEnd() const;
    void setSliderRange(double minimum, double maximum);
    void setSliderValue(double seconds);
    void showTimes(double elapsed, double remaining);
    bool playerStarted();
    void checkHeadphone();
    void deactivateSession();
    bool isRemoteControlReceiver() const;
    void showPlaybackState(NowPlayingState state);
    void endReceivingRemoteControl();
    void reportSeek();
    void configNowPlayingInfoCenter();
    void changeProgress();
    void cancelTimer(Scheduler::Id &timer);
    // Asks the trim panel's delegate to leave trim mode.
    void cancelTrimming();

    Delegate &delegate_;
    Scheduler &scheduler_;
    FileListModel model_;
    bool busy_ = false;
    bool isLoading_ = false;
    bool isNewReload_ = false;
    bool needSelectFirst_ = false;
    bool isWatch_ = false;

    IndexPath lastIndexPath_;
    IndexPath needReselectIndexPath_;
    IndexPath modifyIndexPath_;
    std::weak_ptr<RecordItem> modifyData_;
    IndexPath needDeleteIndexPath_;
    std::weak_ptr<RecordItem> needDeleteItem_;

    std::shared_ptr<Player> soundPlay_;
    std::shared_ptr<PlayerRelay> relay_;
    uint64_t playerGeneration_ = 0;
    bool receivesRemoteControl_ = false;
    Scheduler::Id playTimer_ = 0;
    Scheduler::Id selectDelay_ = 0;
    bool isPlayControl_ = false;
    bool loop_ = false;
    // The slider as last written: its value is the position of the previous tick.
    double sliderMinimum_ = 0;
    double sliderMaximum_ = 1;
    double sliderValue_ = 0;
    TrimPanel *trimViewController_ = nullptr;
    QPointer<QObject> currentPlayViewController_;
};
