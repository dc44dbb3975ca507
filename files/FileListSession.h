#pragma once

#include "engine/FormatCodecs.h"
#include "files/FileListModel.h"
#include "files/FileListPlayback.h"
#include "platform/core/Scheduler.h"
#include "platform/services/NowPlaying.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One level of the file list without its widgets: the section model and its loading (on a
// worker, installed on the main thread), the touches on its rows, the selection's row actions
// (rename, delete and move, the latter two on workers) and the walks that select the first,
// previous or next recording; inline playback of the selected recording is its FileListPlayback.
// The level's view (FileListTableViewController) feeds it the user's touches and the answers of
// what it shows, and renders what it reports through its Delegate; the table's selection and
// editing mode are the view's, read through the Delegate.
//
// Loading and the row actions put up an overlay (the level's view while loading, the root view
// while deleting or moving): while it is up (isBusy) no new load, delete or move starts; the view
// answers overlayDidHide() once it has gone.
//
// Main thread only.
class FileListSession : public QObject {
    Q_OBJECT
public:
    // What the session asks of its view and, through the view, of the level's owner.
    // The table's selection, its rows, the slider, the times and play errors are playback's.
    class Delegate : public FileListPlayback::Delegate {
    public:
        // The table.
        virtual bool isEditing() const = 0;
        // Rows and headers drawn anew from the model; the table's selection goes.
        virtual void reloadTable() = 0;
        virtual void selectRow(IndexPath indexPath, bool animated) = 0;
        virtual void deselectRow(IndexPath indexPath, bool animated) = 0;
        virtual void scrollToTop() = 0;

        // The overlay of a load (over the level) or a delete or move (over the root view), and
        // the root view's touches.
        virtual void showOverlay(bool overRootView) = 0;
        virtual void hideOverlay() = 0;
        virtual void setRootInteraction(bool enabled) = 0;

        // The owner's bar: its controls usable or not (tag 200 too, or not), the position
        // slider touchable or not.
        virtual void controlsDidChange(bool enabled, bool fileControlsEnabled, bool sliderTouchable) = 0;

        // Questions and messages.
        // The name alert, filled with the name; answered by nameAlertDidDismiss().
        virtual void showNameAlert(const std::string &name) = 0;
        virtual void showRenameRefused() = 0;
        // The preview player of a playable recording with its share tag; answers the preview's
        // controller, which lives while the preview is open, or none.
        virtual QObject *showPreview(const RecordItem::Ptr &item, int tag) = 0;

        // The level's owner.
        virtual void startedPlay() {}
        virtual void navToItem(const RecordItem::Ptr &folder) { (void)folder; }
        virtual void needBack() {}
        virtual void needDelete() {}
        virtual void popAction() {}
        virtual void searchWithKey(const std::string &key) { (void)key; }
    };

    explicit FileListSession(Delegate &delegate, Scheduler &scheduler = Scheduler::mainLoop(),
                             FileListPlayback::PlayerFactory makePlayer = FormatCodecs::player);
    ~FileListSession() override;

    // Mode, set before the first load.
    void setParentItem(const RecordItem::Ptr &folder) { model_.setParentItem(folder); }
    void setSearchKey(const std::string &key) { model_.setSearchKey(key); }
    const FileListModel &model() const { return model_; }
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

    FileListPlayback &playback() { return playback_; }
    const FileListPlayback &playback() const { return playback_; }
    // A selected recording without a player gets one, paused, as a touch on its row gives it.
    void prepareSelected();
    bool selectFirst();
    bool previous();
    bool next();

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
    void enabledUI();
    void loadData();
    void startBusy(bool overRootView);
    void runOnRows(const std::function<void()> &work);
    void clearWorkingRows();
    void selectWalked(IndexPath indexPath);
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

    FileListPlayback playback_;
    Scheduler::Id selectDelay_ = 0;
};
