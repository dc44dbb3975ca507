/*
 * Runs one level of the file list: listing work runs on worker threads and is installed on the
 * main thread through posts guarded by a QPointer, while busy_ keeps a new load, delete or move
 * from starting until the view reports that the overlay has gone. Touches on rows go through
 * didSelectRowAtIndexPath and its siblings, which stop the previous row's playback before the new
 * row plays and remember rows in lastIndexPath_ and needReselectIndexPath_. Those rows are cleared
 * whenever the table may be listed again. Rename and swipe-delete hold their recording only
 * weakly, so a recording dropped in between is never acted on.
 */
#include "files/FileListSession.h"

#include "common/AudioFormats.h"
#include "common/Helper.h"
#include "files/PeekSession.h"
#include "files/TrimPanel.h"
#include "platform/core/MainThread.h"
#include "platform/core/WorkerThreads.h"
#include "platform/services/WatchSession.h"
#include "store/RecordManager.h"

#include <algorithm>

namespace {

// Wait, in the scheduler's units, before a new reload selects the first recording; a watch-started
// load selects at once instead.
constexpr double selectFirstDelay = 0.35;
// The name alert's button index that confirms; any other index leaves the name unchanged.
constexpr int nameAlertOK = 1;

} // namespace

// playback_ is declared after model_, so the model already exists when playback_ is given it.
FileListSession::FileListSession(Delegate &delegate, Scheduler &scheduler, FileListPlayback::PlayerFactory makePlayer)
    : delegate_(delegate), scheduler_(scheduler), playback_(delegate, model_, scheduler, std::move(makePlayer))
{
}

FileListSession::~FileListSession()
{
    // The pending first-selection callback captures this, so it is cancelled before the session
    // goes.
    scheduler_.cancel(std::exchange(selectDelay_, 0));
}

void FileListSession::cancelTrimming()
{
    if (TrimPanel *trim = playback_.trimViewController())
        trim->cancelAction();
}

// ---- Loading

void FileListSession::reloadFiles()
{
    // isLoading_ is set by the first load and not cleared here, so this starts only the first
    // load.
    if (!isLoading_)
        newReloadFiles();
}

void FileListSession::startBusy(bool overRootView)
{
    // busy_ stays true after enabledUI hides the overlay; only overlayDidHide clears it.
    busy_ = true;
    delegate_.showOverlay(overRootView);
    setControlViewEnabled(false);
    delegate_.setRootInteraction(false);
}

void FileListSession::overlayDidHide()
{
    busy_ = false;
}

void FileListSession::newReloadFiles()
{
    // A load, delete or move is still up; this reload is dropped, not queued.
    if (busy_)
        return;
    playback_.stopPlay();
    isNewReload_ = true;
    model_.expandAll();
    clearWorkingRows();
    startBusy(false);
    if (isLoading_) {
        // Once a load has started, a new reload reads nothing again: it only redraws from the
        // model it holds, posted so that it runs after this call returns.
        MainThread::post(this, [this] { enabledUI(); });
        return;
    }
    isLoading_ = true;
    loadData();
}

void FileListSession::loadData()
{
    // The worker reads the tree (and the disk for folders never listed) and hands the whole
    // section list to the main thread, which installs it; it touches nothing of this session.
    QPointer<FileListSession> self(this);
    // The worker captures its own copy of model_, so it can load while the main thread keeps using
    // the session's model.
    WorkerThreads::shared().start([self, model = model_] {
        std::optional<RecordItem::List> sections = model.load();
        MainThread::post(self, [self, sections = std::move(sections)] {
            // On a failed load the old sections stay, but enabledUI still runs so the overlay
            // comes down.
            if (sections)
                self->model_.setGroupList(*sections);
            self->enabledUI();
        });
    });
}

void FileListSession::enabledUI()
{
    // Only a busy session redraws, so an answer arriving after the overlay has gone changes
    // nothing.
    if (!busy_)
        return;
    delegate_.reloadTable();
    if (isNewReload_) {
        // needSelectFirst_ acts only on a new reload; isWatch_ is used for one reload and then
        // cleared.
        if (needSelectFirst_) {
            if (isWatch_)
                selectFirst();
            else
                selectDelay_ = scheduler_.schedule(selectFirstDelay, false, [this] {
                    selectDelay_ = 0;
                    selectFirst();
                });
            isWatch_ = false;
        }
        delegate_.scrollToTop();
    }
    // Both flags are cleared on every redraw, new reload or not.
    needSelectFirst_ = false;
    isNewReload_ = false;
    delegate_.setRootInteraction(true);
    delegate_.hideOverlay();
}

void FileListSession::reloadData(const std::function<void()> &loaded)
{
    playback_.stopPlay();
    // The remembered rows may name other recordings once the rows are listed again.
    clearWorkingRows();
    // A search level lists again on a worker; loaded then runs only after the new sections are
    // installed.
    if (model_.mode() == FileListModel::Mode::Search) {
        newSearch(loaded);
        return;
    }
    cancelTrimming();
    setControlViewEnabled(false);
    delegate_.reloadTable();
    // In the other modes the table is drawn from the model as it stands, and loaded runs before
    // this call returns.
    if (loaded)
        loaded();
}

void FileListSession::newSearch(const std::function<void()> &loaded)
{
    setControlViewEnabled(false);
    QPointer<FileListSession> self(this);
    // With no search key the search runs with an empty key over the whole record list.
    WorkerThreads::shared().start([self, loaded, key = model_.searchKey().value_or("")] {
        RecordItem::List sections = FileListModel::searchResult(RecordManager::shared().recordList(), key);
        MainThread::post(self, [self, loaded, sections = std::move(sections)] {
            self->model_.setGroupList(sections);
            // Busy means a delete or move in search mode started this, and enabledUI must end it;
            // otherwise only the table is redrawn.
            if (self->busy_)
                self->enabledUI();
            else
                self->delegate_.reloadTable();
            if (loaded)
                loaded();
        });
    });
}

void FileListSession::hiddenSection(int section)
{
    // The last remaining section is never hidden.
    if (model_.numberOfSections() <= 1)
        return;
    model_.hiddenSection(section);
    reloadData();
}

void FileListSession::headerTappedInSection(int section)
{
    // In folder mode a header tap leaves the folder; elsewhere only a section that shows an arrow
    // folds.
    if (model_.mode() == FileListModel::Mode::Folder)
        delegate_.needBack();
    else if (model_.showsArrowInSection(section))
        hiddenSection(section);
}

// ---- Walks

void FileListSession::prepareSelected()
{
    const IndexPath selected = indexPathForSelectedRow();
    const RecordItem::Ptr item = model_.itemWithIndexPath(selected);
    // Only a selected recording (not a folder) with no current player is loaded.
    if (!playback_.currentPlayer() && item && !item->isFolder())
        didSelectRowAtIndexPath(selected);
}

void FileListSession::selectWalked(IndexPath indexPath)
{
    delegate_.selectRow(indexPath, false);
    didSelectRowAtIndexPath(indexPath);
}

bool FileListSession::selectFirst()
{
    const IndexPath found = model_.firstRecording();
    if (found.isValid())
        selectWalked(found);
    // An invalid index path means no recording was found, and the selection is left unchanged.
    return found.isValid();
}

bool FileListSession::previous()
{
    const IndexPath found = model_.previousRecording(indexPathForSelectedRow());
    if (found.isValid())
        selectWalked(found);
    return found.isValid();
}

bool FileListSession::next()
{
    const IndexPath found = model_.nextRecording(indexPathForSelectedRow());
    if (found.isValid())
        selectWalked(found);
    return found.isValid();
}

// ---- Selection

IndexPath FileListSession::indexPathForSelectedRow() const
{
    const std::vector<IndexPath> rows = delegate_.indexPathsForSelectedRows();
    // With several rows selected in editing mode, the first one the table reports counts.
    return rows.empty() ? IndexPath() : rows.front();
}

RecordItem::Ptr FileListSession::currentItem() const
{
    return model_.itemWithIndexPath(indexPathForSelectedRow());
}

std::optional<std::string> FileListSession::currentUrl() const
{
    const RecordItem::Ptr item = currentItem();
    if (!item)
        return std::nullopt;
    return item->fullPath();
}

RecordItem::List FileListSession::selectedFileItemList() const
{
    RecordItem::List files;
    for (const IndexPath &indexPath : delegate_.indexPathsForSelectedRows())
        if (RecordItem::Ptr item = model_.itemWithIndexPath(indexPath); item && !item->isFolder())
            files.push_back(item);
    // Oldest first; a missing date counts as 0 and comes first, and the stable sort keeps
    // selection order among equal dates.
    std::stable_sort(files.begin(), files.end(), [](const RecordItem::Ptr &a, const RecordItem::Ptr &b) {
        return a->date().value_or(0) < b->date().value_or(0);
    });
    return files;
}

RecordItem::List FileListSession::getNotDisplayFoler() const
{
    RecordItem::List folders;
    // Each folder is added once, in the order first met; a null parent is skipped.
    const auto addOnce = [&folders](const RecordItem::Ptr &folder) {
        if (folder && std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    };
    for (const IndexPath &indexPath : delegate_.indexPathsForSelectedRows()) {
        const RecordItem::Ptr item = model_.itemWithIndexPath(indexPath);
        if (!item)
            continue;
        addOnce(item->parent());
        if (item->isFolder())
            addOnce(item);
    }
    return folders;
}

void FileListSession::clearWorkingRows()
{
    // needDeleteIndexPath_ and needDeleteItem_ are kept here; deleteCurrent checks the item
    // itself.
    modifyData_.reset();
    modifyIndexPath_ = {};
    lastIndexPath_ = {};
    needReselectIndexPath_ = {};
}

void FileListSession::setControlViewEnabled(bool enabled)
{
    const bool editing = delegate_.isEditing();
    const RecordItem::Ptr selected = currentItem();
    const bool folderSelected = selected && selected->isFolder();
    // For example, enabled with a folder selected outside editing gives (true, false, true): the
    // file controls go off while the slider stays touchable.
    delegate_.controlsDidChange(enabled, enabled && !editing && !folderSelected,
                                enabled && indexPathForSelectedRow().isValid() && !editing);
}

void FileListSession::didSelectRowAtIndexPath(IndexPath indexPath)
{
    if (delegate_.isEditing()) {
        // In editing mode a touch only updates the controls by whether any row is still selected.
        setControlViewEnabled(!delegate_.indexPathsForSelectedRows().empty());
        return;
    }
    const RecordItem::Ptr item = model_.itemWithIndexPath(indexPath);
    if (!item)
        return;
    if (item->isFolder()) {
        // A folder row stops all playback, leaves trim mode and opens the folder instead of
        // staying selected.
        if (lastIndexPath_.isValid())
            playback_.stopPlay(lastIndexPath_);
        playback_.stopPlay();
        setControlViewEnabled(false);
        delegate_.deselectRow(indexPath, true);
        cancelTrimming();
        delegate_.navToItem(item);
        return;
    }
    // Touching the row again keeps its player; only a different previous row is stopped.
    if (lastIndexPath_.isValid() && lastIndexPath_ != indexPath)
        playback_.stopPlay(lastIndexPath_);
    delegate_.selectRow(indexPath, true);
    setControlViewEnabled(true);
    // A recording already playing is left as it is; otherwise its player is loaded, paused.
    if (!item->isPlaying())
        playback_.playWithPath(item, false);
    delegate_.playStatusDidChange();
    lastIndexPath_ = indexPath;
    needReselectIndexPath_ = indexPath;
}

void FileListSession::didDeselectRowAtIndexPath(IndexPath)
{
    if (delegate_.isEditing())
        setControlViewEnabled(!delegate_.indexPathsForSelectedRows().empty());
}

void FileListSession::customTableViewCellImageTaped(IndexPath indexPath)
{
    if (delegate_.isEditing())
        return;
    const RecordItem::Ptr item = model_.itemWithIndexPath(indexPath);
    if (!item)
        return;
    delegate_.selectRow(indexPath, false);
    // A folder's image only selects the folder; unlike a row touch, it does not open it.
    if (item->isFolder()) {
        if (lastIndexPath_.isValid())
            playback_.stopPlay(lastIndexPath_);
        playback_.stopPlay();
        delegate_.deselectRow(indexPath, true);
        delegate_.selectRow(indexPath, true);
        setControlViewEnabled(true);
        cancelTrimming();
    } else {
        if (lastIndexPath_.isValid() && lastIndexPath_ != indexPath)
            playback_.putBackIcon(lastIndexPath_);
        setControlViewEnabled(true);
        const bool wasLast = lastIndexPath_ == indexPath;
        // Tapping the playing row pauses it, while a playing row that is not the last one stopped;
        // a paused last row with a player resumes, and any other row plays from a new player.
        if (item->isPlaying()) {
            lastIndexPath_ = indexPath;
            if (wasLast)
                playback_.pausePlay();
            else
                playback_.stopPlay();
        } else {
            if (wasLast && playback_.currentPlayer())
                playback_.startPlay();
            else
                playback_.playWithPath(item);
            lastIndexPath_ = indexPath;
            delegate_.startedPlay();
        }
    }
    needReselectIndexPath_ = indexPath;
    delegate_.playStatusDidChange();
}

void FileListSession::handleLongPress(IndexPath indexPath)
{
    // A long press does nothing in editing mode or on a row without an item.
    if (delegate_.isEditing() || !model_.itemWithIndexPath(indexPath))
        return;
    if (lastIndexPath_.isValid())
        playback_.stopPlay(lastIndexPath_);
    delegate_.selectRow(indexPath, false);
    setControlViewEnabled(true);
    cancelTrimming();
    delegate_.popAction();
}

void FileListSession::commitDeleteForRowAtIndexPath(IndexPath indexPath)
{
    needDeleteIndexPath_ = indexPath;
    // Held weakly and checked in deleteCurrent, since the table may be listed again before the
    // user confirms.
    needDeleteItem_ = model_.itemWithIndexPath(indexPath);
    delegate_.needDelete();
}

void FileListSession::previewRowAtIndexPath(IndexPath indexPath)
{
    if (!model_.itemWithIndexPath(indexPath))
        return;
    delegate_.selectRow(indexPath, false);
    didSelectRowAtIndexPath(indexPath);
    lastIndexPath_ = indexPath;
    playback_.pausePlay();
    const RecordItem::Ptr item = currentItem();
    Player *player = playback_.currentPlayer();
    // No preview for a folder, an empty file, a missing player, a zero duration, or a format the
    // app decodes itself.
    if (!item || item->isFolder() || item->size() == 0 || !player || player->duration() <= 0 ||
        AudioFormats::decodedByApp(item->fullPath()))
        return;
    // The preview offers the share actions of the file menu for the same recording.
    const WatchSession &watch = WatchSession::shared();
    // The share tag depends on the file size and on whether a watch is supported and reachable.
    playback_.setPreviewController(
        delegate_.showPreview(item, PeekSession::tagFor(item->size(), watch.isSupported() && watch.isReachable())));
}

void FileListSession::viewWillAppear()
{
    // Restores the last touched row only if the table has lost its selection.
    if (!indexPathForSelectedRow().isValid() && lastIndexPath_.isValid())
        delegate_.selectRow(lastIndexPath_, false);
}

void FileListSession::selectedCurrent()
{
    delegate_.selectRow(needReselectIndexPath_, false);
}

// ---- Rename

void FileListSession::rename()
{
    const IndexPath selected = indexPathForSelectedRow();
    const RecordItem::Ptr item = model_.itemWithIndexPath(selected);
    if (!item)
        return;
    // Held weakly so a recording removed before the alert is answered is not renamed.
    modifyData_ = item;
    modifyIndexPath_ = selected;
    delegate_.showNameAlert(item->displayFilemame());
    delegate_.selectRow(selected, false);
    setControlViewEnabled(true);
    needReselectIndexPath_ = selected;
}

void FileListSession::nameAlertDidDismiss(int buttonIndex, const std::string &typed)
{
    const RecordItem::Ptr item = modifyData_.lock();
    if (buttonIndex == nameAlertOK && item) {
        // An empty result or an unchanged name renames nothing.
        const std::string name = Helper::shared().validFileName(typed);
        if (!name.empty() && name != item->displayFilemame()) {
            cancelTrimming();
            playback_.resetPlaying();
            if (item->rename(name))
                delegate_.reloadRow(modifyIndexPath_);
            else
                delegate_.showRenameRefused();
        }
    }
    // The remembered row is cleared after every answer, confirm or cancel.
    modifyData_.reset();
    modifyIndexPath_ = {};
}

// ---- Delete and move

void FileListSession::runOnRows(const std::function<void()> &work)
{
    playback_.stopPlay();
    clearWorkingRows();
    startBusy(true);
    // The mode is read before the work starts, so the listing afterwards matches the level as it
    // was.
    const bool search = model_.mode() == FileListModel::Mode::Search;
    QPointer<FileListSession> self(this);
    WorkerThreads::shared().start([self, work, search] {
        work();
        MainThread::post(self, [self, search] {
            // newSearch sees busy_ still set and ends the busy state through enabledUI.
            if (search)
                self->newSearch();
            else
                self->enabledUI();
        });
    });
}

void FileListSession::deleteCurrent()
{
    if (needDeleteIndexPath_.isValid()) {
        // Only the row that was swiped, and only while its recording is still in its folder:
        // a reload in between may have put another recording at that row.
        const RecordItem::Ptr item = needDeleteItem_.lock();
        // The swipe is cleared before the checks, so a refused delete is not retried later.
        cancelDelete();
        const RecordItem::Ptr parent = item ? item->parent() : nullptr;
        // A parent whose children are not loaded cannot be checked, so nothing is deleted.
        if (!parent || !parent->childrenIsLoad())
            return;
        const RecordItem::List siblings = parent->children();
        if (std::find(siblings.begin(), siblings.end(), item) == siblings.end() || busy_)
            return;
        runOnRows([parent, item] { parent->removeChildren({item}); });
        return;
    }
    // With no swiped row, the table's selected rows are deleted.
    deleteCurrent(delegate_.indexPathsForSelectedRows());
}

void FileListSession::cancelDelete()
{
    needDeleteIndexPath_ = {};
    needDeleteItem_.reset();
}

void FileListSession::deleteCurrent(const std::vector<IndexPath> &indexPaths)
{
    if (busy_)
        return;
    // Each row leaves its real folder (a search row too), and the marks are written once.
    RecordItem::List items;
    for (const IndexPath &indexPath : indexPaths)
        if (RecordItem::Ptr item = model_.itemWithIndexPath(indexPath))
            items.push_back(item);
    // All items are removed in one call rather than one call per row.
    runOnRows([items] { RecordItem::removeItems(items); });
}

void FileListSession::moveCurrentTo(const RecordItem::Ptr &folder)
{
    if (busy_ || !folder)
        return;
    // The rows are resolved to their nodes before anything moves, so earlier moves cannot
    // shift later rows.
    RecordItem::List items;
    for (const IndexPath &indexPath : delegate_.indexPathsForSelectedRows())
        if (RecordItem::Ptr item = model_.itemWithIndexPath(indexPath))
            items.push_back(item);
    runOnRows([items, folder] { RecordItem::moveItems(items, folder); });
}
