#include "files/FileListSession.h"

#include "common/Helper.h"
#include "common/AudioFormats.h"
#include "engine/FormatCodecs.h"
#include "files/NowPlayingDisplay.h"
#include "files/PeekSession.h"
#include "files/StepSeconds.h"
#include "files/TrimPanel.h"
#include "platform/audio/AudioSession.h"
#include "platform/core/MainThread.h"
#include "platform/core/WorkerThreads.h"
#include "platform/services/WatchSession.h"
#include "store/RecordManager.h"

#include <algorithm>

namespace {

constexpr double tickSeconds = 0.01;
constexpr double selectFirstDelay = 0.35;
constexpr int nameAlertOK = 1;

float sharedSpeed = 1.0f;
bool sharedIsHeadphone = false;

} // namespace

// Hands a player's reports to the main thread. Each relay belongs to one player, numbered by the
// session, so a report that arrives after its player was replaced finds another number current
// and is dropped (a new player may well take the old one's address).
class FileListSession::PlayerRelay : public PlayerDelegate {
public:
    PlayerRelay(FileListSession *session, uint64_t generation) : session_(session), generation_(generation) {}

    void playerDidFinishPlaying(Player *, bool) override
    {
        post([](FileListSession &session) { session.playDidEnd(); });
    }
    void playerBeginInterruption(Player *) override
    {
        post([](FileListSession &session) { session.pausePlay(); });
    }
    void playerEndInterruption(Player *, unsigned options) override
    {
        post([options](FileListSession &session) {
            if (options)
                session.startPlay();
            else
                session.stopPlay();
        });
    }

private:
    void post(std::function<void(FileListSession &)> action)
    {
        MainThread::post(session_, [session = session_, generation = generation_, action = std::move(action)] {
            if (session && session->soundPlay_ && session->playerGeneration_ == generation)
                action(*session);
        });
    }

    QPointer<FileListSession> session_;
    uint64_t generation_;
};

FileListSession::FileListSession(Delegate &delegate, Scheduler &scheduler) : delegate_(delegate), scheduler_(scheduler) {}

FileListSession::~FileListSession()
{
    cancelTimer(playTimer_);
    cancelTimer(selectDelay_);
    if (soundPlay_)
        soundPlay_->stop();
    endReceivingRemoteControl();
}

void FileListSession::cancelTimer(Scheduler::Id &timer)
{
    scheduler_.cancel(std::exchange(timer, 0));
}

void FileListSession::cancelTrimming()
{
    if (trimViewController_)
        trimViewController_->cancelAction();
}

// ---- Loading

void FileListSession::reloadFiles()
{
    if (!isLoading_)
        newReloadFiles();
}

void FileListSession::startBusy(bool overRootView)
{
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
    if (busy_)
        return;
    stopPlay();
    isNewReload_ = true;
    model_.expandAll();
    clearWorkingRows();
    startBusy(false);
    if (isLoading_) {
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
    WorkerThreads::shared().start([self, model = model_] {
        std::optional<RecordItem::List> sections = model.load();
        MainThread::post(self, [self, sections = std::move(sections)] {
            if (sections)
                self->model_.setGroupList(*sections);
            self->enabledUI();
        });
    });
}

void FileListSession::enabledUI()
{
    if (!busy_)
        return;
    delegate_.reloadTable();
    if (isNewReload_) {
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
    needSelectFirst_ = false;
    isNewReload_ = false;
    delegate_.setRootInteraction(true);
    delegate_.hideOverlay();
}

void FileListSession::reloadData(const std::function<void()> &loaded)
{
    stopPlay();
    // The remembered rows may name other recordings once the rows are listed again.
    clearWorkingRows();
    if (model_.mode() == FileListModel::Mode::Search) {
        newSearch(loaded);
        return;
    }
    cancelTrimming();
    setControlViewEnabled(false);
    delegate_.reloadTable();
    if (loaded)
        loaded();
}

void FileListSession::newSearch(const std::function<void()> &loaded)
{
    setControlViewEnabled(false);
    QPointer<FileListSession> self(this);
    WorkerThreads::shared().start([self, loaded, key = model_.searchKey().value_or("")] {
        RecordItem::List sections = FileListModel::searchResult(RecordManager::shared().recordList(), key);
        MainThread::post(self, [self, loaded, sections = std::move(sections)] {
            self->model_.setGroupList(sections);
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
    if (model_.numberOfSections() <= 1)
        return;
    model_.hiddenSection(section);
    reloadData();
}

void FileListSession::headerTappedInSection(int section)
{
    if (model_.mode() == FileListModel::Mode::Folder)
        delegate_.needBack();
    else if (model_.showsArrowInSection(section))
        hiddenSection(section);
}

// ---- Playback

float FileListSession::speed()
{
    return sharedSpeed;
}

void FileListSession::setSpeed(float speed)
{
    sharedSpeed = speed;
    if (soundPlay_)
        soundPlay_->setRate(speed);
}

bool FileListSession::isHeadphone()
{
    return sharedIsHeadphone;
}

void FileListSession::setIsHeadphone(bool isHeadphone)
{
    sharedIsHeadphone = isHeadphone;
    checkHeadphone();
}

int FileListSession::stepSeconds()
{
    return StepSeconds::read();
}

bool FileListSession::isPlaying() const
{
    return soundPlay_ || currentPlayViewController_;
}

bool FileListSession::paused() const
{
    return (!soundPlay_ || !soundPlay_->playing()) && !currentPlayViewController_;
}

double FileListSession::trimStart() const
{
    return trimViewController_ ? trimViewController_->startTime() : 0;
}

double FileListSession::trimEnd() const
{
    if (trimViewController_)
        return trimViewController_->endTime();
    return soundPlay_ ? soundPlay_->duration() : 0;
}

void FileListSession::setSliderRange(double minimum, double maximum)
{
    sliderMinimum_ = minimum;
    sliderMaximum_ = std::max(minimum, maximum);
    sliderValue_ = std::clamp(sliderValue_, sliderMinimum_, sliderMaximum_);
    delegate_.sliderDidChange(sliderMinimum_, sliderMaximum_, sliderValue_);
}

void FileListSession::setSliderValue(double seconds)
{
    if (sliderMinimum_ >= sliderMaximum_)
        return;
    sliderValue_ = std::clamp(seconds, sliderMinimum_, sliderMaximum_);
    delegate_.sliderDidChange(sliderMinimum_, sliderMaximum_, sliderValue_);
}

void FileListSession::showTimes(double elapsed, double remaining)
{
    delegate_.timesDidChange(elapsed, remaining);
}

void FileListSession::playWithPath(const RecordItem::Ptr &item, bool play)
{
    const std::string path = item ? item->fullPath() : std::string();
    if (path.empty())
        return;
    stopPlay();
    NowPlaying::shared().beginReceiving(this);
    receivesRemoteControl_ = true;
    isPlayControl_ = false;
    soundPlay_ = FormatCodecs::player(path);
    relay_ = std::make_shared<PlayerRelay>(this, ++playerGeneration_);
    soundPlay_->setDelegate(relay_);
    setSliderRange(soundPlay_->currentTime(), soundPlay_->duration());
    if (trimViewController_)
        trimViewController_->setDuration(soundPlay_->duration());
    resetPlaying();
    if (play)
        startPlay();
    else
        updateCellDuration();
    configNowPlayingInfoCenter();
}

void FileListSession::checkHeadphone()
{
    AudioSession &session = AudioSession::shared();
    const auto wanted = isHeadphone() ? AudioSession::Category::PlayAndRecord : AudioSession::Category::Playback;
    if (session.category() != wanted)
        session.setCategory(wanted, false);
    session.setActive(true);
}

void FileListSession::deactivateSession()
{
    AudioSession::shared().overrideOutputToSpeaker(false);
    AudioSession::shared().setActive(false);
}

void FileListSession::prepareSelected()
{
    const IndexPath selected = indexPathForSelectedRow();
    const RecordItem::Ptr item = model_.itemWithIndexPath(selected);
    if (!soundPlay_ && item && !item->isFolder())
        didSelectRowAtIndexPath(selected);
}

void FileListSession::startPlay()
{
    const IndexPath selected = indexPathForSelectedRow();
    const RecordItem::Ptr item = model_.itemWithIndexPath(selected);
    if (!item)
        return;
    processReadWithIndexPath(selected);
    if (!item->isFolder()) {
        checkHeadphone();
        if (!soundPlay_)
            playWithPath(item, false);
        if (soundPlay_) {
            if (!playerStarted()) {
                // A player that cannot start leaves the row and the bar paused, and says why.
                const std::string error = soundPlay_->error();
                pausePlay();
                delegate_.showPlayError(item->displayFilemame(), error);
                return;
            }
            item->setDuration(soundPlay_->duration());
            item->setIsPlaying(true);
            delegate_.reloadRow(selected);
            if (!playTimer_)
                playTimer_ = scheduler_.schedule(tickSeconds, true, [this] { setPlayLocation(); });
            showPlaybackState(NowPlayingState::Playing);
        }
    }
    delegate_.playStatusDidChange();
}

// Asks the player to play: false when it cannot (its error() says why).
bool FileListSession::playerStarted()
{
    soundPlay_->setRate(speed());
    soundPlay_->play();
    return soundPlay_->error().empty();
}

void FileListSession::processReadWithIndexPath(IndexPath indexPath)
{
    const RecordItem::Ptr item = model_.itemWithIndexPath(indexPath);
    if (!item)
        return;
    item->setIsRead(true);
    delegate_.reloadRow(indexPath);
}

void FileListSession::setPlayLocation()
{
    if (!soundPlay_)
        return;
    const double duration = soundPlay_->duration();
    const double now = soundPlay_->currentTime();
    setSliderRange(sliderMinimum_, duration);
    showTimes(now, duration - now);
    updateCellDuration();
    if (!isPlayControl_) {
        // The slider holds the position of the previous tick: at or past the trim end, play
        // ends. A player with no length (a file it could not open) never ends by itself here.
        if (duration > 0 && sliderValue_ >= trimEnd()) {
            setSliderValue(trimStart());
            if (trimViewController_)
                trimViewController_->setCurrentTime(trimStart());
            playDidEnd();
            return;
        }
        setSliderValue(now);
        if (trimViewController_)
            trimViewController_->setCurrentTime(now);
    }
    changeProgress();
}

void FileListSession::updateCellDuration()
{
    const IndexPath selected = indexPathForSelectedRow();
    const RecordItem::Ptr item = model_.itemWithIndexPath(selected);
    if (!item || !soundPlay_)
        return;
    item->setDuration(soundPlay_->duration());
    delegate_.reloadRow(selected);
}

void FileListSession::playDidEnd()
{
    resetPlaying();
    reportSeek();
    // Looping needs a length and a player that can play: one that cannot (and may report its
    // end at once) would otherwise restart forever.
    if (loop_ && soundPlay_ && soundPlay_->duration() > 0 && soundPlay_->error().empty())
        startPlay();
}

void FileListSession::putBackIcon(IndexPath indexPath)
{
    const RecordItem::Ptr item = model_.itemWithIndexPath(indexPath);
    if (!item || item->isFolder())
        return;
    item->setIsPlaying(false);
    delegate_.reloadRow(indexPath);
}

void FileListSession::pausePlay(bool resetIcon)
{
    if (soundPlay_)
        soundPlay_->pause();
    if (resetIcon)
        putBackIcon(indexPathForSelectedRow());
    cancelTimer(playTimer_);
    deactivateSession();
    if (soundPlay_)
        showPlaybackState(NowPlayingState::Paused);
    delegate_.playStatusDidChange();
}

void FileListSession::resetPlaying()
{
    pausePlay();
    if (!soundPlay_)
        return;
    soundPlay_->setCurrentTime(trimStart());
    setSliderValue(trimStart());
    if (trimViewController_)
        trimViewController_->setCurrentTime(trimStart());
    showTimes(soundPlay_->currentTime(), soundPlay_->duration());
    delegate_.playStatusDidChange();
}

void FileListSession::stopPlay()
{
    stopPlay(indexPathForSelectedRow());
}

void FileListSession::stopPlay(IndexPath indexPath)
{
    endReceivingRemoteControl();
    delegate_.resignSearchBar();
    cancelTimer(playTimer_);
    if (soundPlay_)
        soundPlay_->stop();
    soundPlay_.reset();
    relay_.reset();
    setSliderValue(0);
    putBackIcon(indexPath);
    showTimes(0, 0);
    deactivateSession();
    delegate_.playStatusDidChange();
}

void FileListSession::skip(const std::function<double(double current, double duration)> &position)
{
    pausePlay();
    if (soundPlay_) {
        soundPlay_->setCurrentTime(position(soundPlay_->currentTime(), soundPlay_->duration()));
        setSliderValue(soundPlay_->currentTime());
        reportSeek();
    }
    startPlay();
}

void FileListSession::minusSec(double seconds)
{
    skip([seconds](double current, double) { return std::max(0.0, current - seconds); });
}

void FileListSession::plusSec(double seconds)
{
    // Past the end is the start of the file.
    skip([seconds](double current, double duration) { return current + seconds >= duration ? 0 : current + seconds; });
}

void FileListSession::seekTo(double seconds)
{
    if (!soundPlay_)
        return;
    soundPlay_->setCurrentTime(seconds);
    setSliderValue(soundPlay_->currentTime());
}

void FileListSession::playSliderDown(double value)
{
    if (!soundPlay_ || !indexPathForSelectedRow().isValid())
        return;
    isPlayControl_ = true;
    pausePlay(false);
    delegate_.sliderBubbleDidChange(Helper::shared().displayTime(value));
}

void FileListSession::playSliderChanged(double value)
{
    if (!soundPlay_ || !indexPathForSelectedRow().isValid())
        return;
    delegate_.sliderBubbleDidChange(Helper::shared().displayTime(value));
}

void FileListSession::playSliderUp(double value)
{
    if (!soundPlay_ || !indexPathForSelectedRow().isValid())
        return;
    isPlayControl_ = false;
    const double duration = soundPlay_->duration();
    setSliderRange(sliderMinimum_, duration);
    soundPlay_->setCurrentTime(value >= duration ? 0 : value);
    setSliderValue(soundPlay_->currentTime());
    reportSeek();
    delegate_.sliderBubbleDidChange(std::nullopt);
    startPlay();
}

void FileListSession::remoteControlReceivedWithEvent(RemoteControlEvent event)
{
    switch (event) {
    case RemoteControlEvent::Play:
        startPlay();
        break;
    case RemoteControlEvent::Pause:
        pausePlay();
        break;
    case RemoteControlEvent::NextTrack:
        plusSec(stepSeconds());
        break;
    case RemoteControlEvent::PreviousTrack:
        minusSec(stepSeconds());
        break;
    default: // the toggle and stop arrive as play or pause
        break;
    }
}

bool FileListSession::remoteControlIsPlaying() const
{
    return soundPlay_ && soundPlay_->playing();
}

double FileListSession::remoteControlPosition() const
{
    return soundPlay_ ? soundPlay_->currentTime() : 0;
}

void FileListSession::remoteControlReceivingDidResume()
{
    configNowPlayingInfoCenter();
    showPlaybackState(soundPlay_ && soundPlay_->playing() ? NowPlayingState::Playing : NowPlayingState::Paused);
}

bool FileListSession::isRemoteControlReceiver() const
{
    return receivesRemoteControl_ && NowPlaying::shared().receiver() == this;
}

void FileListSession::showPlaybackState(NowPlayingState state)
{
    if (isRemoteControlReceiver())
        NowPlaying::shared().setPlaybackState(state);
}

void FileListSession::endReceivingRemoteControl()
{
    if (!receivesRemoteControl_)
        return;
    showPlaybackState(NowPlayingState::Stopped);
    NowPlaying::shared().endReceiving(this);
    receivesRemoteControl_ = false;
}

void FileListSession::reportSeek()
{
    if (soundPlay_ && isRemoteControlReceiver())
        NowPlaying::shared().seeked(soundPlay_->currentTime());
}

void FileListSession::configNowPlayingInfoCenter()
{
    if (soundPlay_ && isRemoteControlReceiver())
        NowPlaying::shared().setNowPlayingInfo(
            updateNowPlayingInfo(currentItem(), soundPlay_->duration(), soundPlay_->currentTime()));
}

void FileListSession::changeProgress()
{
    if (soundPlay_ && soundPlay_->playing())
        configNowPlayingInfoCenter();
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
    std::stable_sort(files.begin(), files.end(), [](const RecordItem::Ptr &a, const RecordItem::Ptr &b) {
        return a->date().value_or(0) < b->date().value_or(0);
    });
    return files;
}

RecordItem::List FileListSession::getNotDisplayFoler() const
{
    RecordItem::List folders;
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
    delegate_.controlsDidChange(enabled, enabled && !editing && !folderSelected,
                                enabled && indexPathForSelectedRow().isValid() && !editing);
}

void FileListSession::didSelectRowAtIndexPath(IndexPath indexPath)
{
    if (delegate_.isEditing()) {
        setControlViewEnabled(!delegate_.indexPathsForSelectedRows().empty());
        return;
    }
    const RecordItem::Ptr item = model_.itemWithIndexPath(indexPath);
    if (!item)
        return;
    if (item->isFolder()) {
        if (lastIndexPath_.isValid())
            stopPlay(lastIndexPath_);
        stopPlay();
        setControlViewEnabled(false);
        delegate_.deselectRow(indexPath, true);
        cancelTrimming();
        delegate_.navToItem(item);
        return;
    }
    if (lastIndexPath_.isValid() && lastIndexPath_ != indexPath)
        stopPlay(lastIndexPath_);
    delegate_.selectRow(indexPath, true);
    setControlViewEnabled(true);
    if (!item->isPlaying())
        playWithPath(item, false);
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
    if (item->isFolder()) {
        if (lastIndexPath_.isValid())
            stopPlay(lastIndexPath_);
        stopPlay();
        delegate_.deselectRow(indexPath, true);
        delegate_.selectRow(indexPath, true);
        setControlViewEnabled(true);
        cancelTrimming();
    } else {
        if (lastIndexPath_.isValid() && lastIndexPath_ != indexPath)
            putBackIcon(lastIndexPath_);
        setControlViewEnabled(true);
        const bool wasLast = lastIndexPath_ == indexPath;
        if (item->isPlaying()) {
            lastIndexPath_ = indexPath;
            if (wasLast)
                pausePlay();
            else
                stopPlay();
        } else {
            if (wasLast && soundPlay_)
                startPlay();
            else
                playWithPath(item);
            lastIndexPath_ = indexPath;
            delegate_.startedPlay();
        }
    }
    needReselectIndexPath_ = indexPath;
    delegate_.playStatusDidChange();
}

void FileListSession::handleLongPress(IndexPath indexPath)
{
    if (delegate_.isEditing() || !model_.itemWithIndexPath(indexPath))
        return;
    if (lastIndexPath_.isValid())
        stopPlay(lastIndexPath_);
    delegate_.selectRow(indexPath, false);
    setControlViewEnabled(true);
    cancelTrimming();
    delegate_.popAction();
}

void FileListSession::commitDeleteForRowAtIndexPath(IndexPath indexPath)
{
    needDeleteIndexPath_ = indexPath;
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
    pausePlay();
    const RecordItem::Ptr item = currentItem();
    if (!item || item->isFolder() || item->size() == 0 || !soundPlay_ || soundPlay_->duration() <= 0 ||
        AudioFormats::decodedByApp(item->fullPath()))
        return;
    // The preview offers the share actions of the file menu for the same recording.
    const WatchSession &watch = WatchSession::shared();
    currentPlayViewController_ =
        delegate_.showPreview(item, PeekSession::tagFor(item->size(), watch.isSupported() && watch.isReachable()));
}

void FileListSession::viewWillAppear()
{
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
        const std::string name = Helper::shared().validFileName(typed);
        if (!name.empty() && name != item->displayFilemame()) {
            cancelTrimming();
            resetPlaying();
            if (item->rename(name))
                delegate_.reloadRow(modifyIndexPath_);
            else
                delegate_.showRenameRefused();
        }
    }
    modifyData_.reset();
    modifyIndexPath_ = {};
}

// ---- Delete and move

void FileListSession::runOnRows(const std::function<void()> &work)
{
    stopPlay();
    clearWorkingRows();
    startBusy(true);
    const bool search = model_.mode() == FileListModel::Mode::Search;
    QPointer<FileListSession> self(this);
    WorkerThreads::shared().start([self, work, search] {
        work();
        MainThread::post(self, [self, search] {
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
        cancelDelete();
        const RecordItem::Ptr parent = item ? item->parent() : nullptr;
        if (!parent || !parent->childrenIsLoad())
            return;
        const RecordItem::List siblings = parent->children();
        if (std::find(siblings.begin(), siblings.end(), item) == siblings.end() || busy_)
            return;
        runOnRows([parent, item] { parent->removeChildren({item}); });
        return;
    }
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
