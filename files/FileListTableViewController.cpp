#include "files/FileListTableViewController.h"

#include "engine/AMRPlayer.h"
#include "engine/ApplePlayer.h"
#include "files/NowPlayingDisplay.h"
#include "files/PeekSession.h"
#include "files/StepSeconds.h"
#include "files/TrimPanel.h"
#include "platform/audio/AudioSession.h"
#include "platform/core/DeviceProfile.h"
#include "platform/core/MainThread.h"
#include "platform/core/UserDefaults.h"
#include "platform/core/WorkerThreads.h"
#include "platform/services/WatchSession.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/Slider.h"
#include "platform/ui/View.h"
#include "common/Helper.h"
#include "store/RecordManager.h"

#include <QLineEdit>
#include <algorithm>
#include <map>
#include <typeinfo>

namespace {

float sharedSpeed = 1.0f;
bool sharedIsHeadphone = false;

QString qs(const std::string &text)
{
    return QString::fromStdString(text);
}

bool isPad()
{
    return DeviceProfile::current().isPad();
}

QFont systemFont(int points, bool bold = false)
{
    QFont font;
    font.setPixelSize(points);
    font.setBold(bold);
    return font;
}

std::string iconFor(const RecordItem &item)
{
    if (item.isFolder())
        return "Folder.png";
    if (item.isPlaying())
        return "SmallPause.png";
    return item.isRead() ? "SmallPlay.png" : "New.png";
}

} // namespace

// Hands a player's reports to the main thread. Each relay belongs to one player, numbered by the
// list, so a report that arrives after its player was replaced finds another number current and
// is dropped (a new player may well take the old one's address).
class FileListTableViewController::PlayerRelay : public PlayerDelegate {
public:
    PlayerRelay(FileListTableViewController *list, uint64_t generation) : list_(list), generation_(generation) {}

    void playerDidFinishPlaying(Player *, bool) override
    {
        post([](FileListTableViewController &list) { list.playDidEnd(); });
    }
    void playerBeginInterruption(Player *) override
    {
        post([](FileListTableViewController &list) { list.pausePlay(); });
    }
    void playerEndInterruption(Player *, unsigned options) override
    {
        post([options](FileListTableViewController &list) {
            if (options)
                list.continuePlay();
            else
                list.stopPlay();
        });
    }

private:
    void post(std::function<void(FileListTableViewController &)> action)
    {
        MainThread::post(list_, [list = list_, generation = generation_, action = std::move(action)] {
            if (list && list->soundPlay_ && list->playerGeneration_ == generation)
                action(*list);
        });
    }

    QPointer<FileListTableViewController> list_;
    uint64_t generation_;
};

FileListTableViewController::FileListTableViewController() = default;

FileListTableViewController::~FileListTableViewController()
{
    removeSliderEvent();
    playTimer_.invalidate();
    if (soundPlay_)
        soundPlay_->stop();
    endReceivingRemoteControl();
}

TableView *FileListTableViewController::tableView()
{
    view();
    return table_;
}

void FileListTableViewController::setDelegate(FileListTableViewControllerDelegate *delegate, QObject *lifetime)
{
    delegate_ = delegate;
    delegateLifetime_ = lifetime;
}

FileListTableViewControllerDelegate *FileListTableViewController::delegate() const
{
    return delegateLifetime_ ? delegate_ : nullptr;
}

void FileListTableViewController::setOtherControlViews(const std::vector<QWidget *> &views)
{
    otherControlViews_.assign(views.begin(), views.end());
}

// ---- View

void FileListTableViewController::loadView()
{
    table_ = new TableView(nullptr);
    table_->setBackgroundColor(Qt::white);
    setView(table_);
}

void FileListTableViewController::viewDidLoad()
{
    if (DeviceProfile::current().width() <= 414)
        table_->setContentInsetBottom(28);
    table_->setDataSource(this);
}

void FileListTableViewController::viewDidAppear()
{
    // The owner gives a new level its mode right after showing it: decide from the event loop.
    MainThread::post(this, [this] {
        if (model_.mode() == FileListModel::Mode::TopLevel && !headerView_)
            installHeaderView();
    });
}

void FileListTableViewController::installHeaderView()
{
    const int width = table_->viewport()->width();
    headerView_ = ui::makeView(nullptr, Helper::shared().groupHeaderBackgroundColor());
    ui::setFrame(headerView_, 0, 0, width, 44);
    searchBar_ = new SearchBar(headerView_);
    ui::setFrame(searchBar_, 0, 0, width, 44);
    searchBar_->setDelegate(this);
    searchBar_->setPlaceholder(ui::text("Search"));
    wifiButton_ = new Button(headerView_);
    wifiButton_->setTitle(ui::text("Wi-Fi"));
    wifiButton_->setTitleFont(systemFont(14));
    const QColor tint = Helper::shared().tintColor();
    wifiButton_->setTitleColor(tint);
    QColor pressed = tint;
    pressed.setAlphaF(0.7f);
    wifiButton_->setTitleColor(pressed, Button::State::Highlighted);
    wifiButton_->addTarget([this] { wifiShare(); });
    ui::setFrame(wifiButton_, width - 68, 0, 68, 44);
    table_->setTableHeaderView(headerView_);
}

void FileListTableViewController::layoutToOrientation(int, bool)
{
    if (!headerView_)
        return;
    const int width = table_->viewport()->width();
    ui::setFrame(headerView_, 0, 0, width, 44);
    ui::setFrame(searchBar_, 0, 0, width, 44);
    ui::setFrame(wifiButton_, width - 68, 0, 68, 44);
}

void FileListTableViewController::wifiShare()
{
    if (wifiShareHook_)
        wifiShareHook_();
}

// ---- Search bar

void FileListTableViewController::searchBarTextDidBeginEditing()
{
    wifiButton_->hide();
    searchBar_->setShowsCancelButton(true);
}

void FileListTableViewController::searchBarTextDidEndEditing()
{
    wifiButton_->show();
    searchBar_->setShowsCancelButton(false);
}

void FileListTableViewController::searchBarCancelButtonClicked()
{
    searchBar_->setText("");
    searchBar_->resignFirstResponder();
}

void FileListTableViewController::searchBarSearchButtonClicked()
{
    const std::string key = searchBar_->text().toStdString();
    searchBarCancelButtonClicked();
    if (auto *d = delegate())
        d->fileListTableViewControllerSearchWithKey(this, key);
}

// ---- Loading

void FileListTableViewController::reloadFiles()
{
    if (!isLoading_)
        newReloadFiles();
}

void FileListTableViewController::setRootInteraction(bool enabled)
{
    if (rootView_)
        ui::setTouchesEnabled(rootView_, enabled);
}

ProgressOverlay *FileListTableViewController::showOverlay(QWidget *over)
{
    auto *overlay = new ProgressOverlay(over);
    HUD_ = overlay;
    connect(overlay, &ProgressOverlay::wasHidden, this, [this, overlay] {
        if (HUD_ == overlay)
            HUD_ = nullptr;
    });
    HUD_->show();
    return HUD_;
}

void FileListTableViewController::newReloadFiles()
{
    if (HUD_)
        return;
    stopPlay();
    isNewReload_ = true;
    model_.expandAll();
    clearWorkingRows();
    showOverlay(view());
    setControlViewEnabled(false);
    setRootInteraction(false);
    if (isLoading_) {
        MainThread::post(this, [this] { enalbedUI(); });
        return;
    }
    isLoading_ = true;
    loadData();
}

void FileListTableViewController::loadData()
{
    // The worker reads the tree (and the disk for folders never listed) and hands the whole
    // section list to the main thread, which installs it; it touches nothing of this controller.
    QPointer<FileListTableViewController> self(this);
    WorkerThreads::shared().start([self, model = model_] {
        std::optional<RecordItem::List> sections = model.load();
        MainThread::post(self, [self, sections = std::move(sections)] {
            if (sections)
                self->model_.setGroupList(*sections);
            self->enalbedUI();
        });
    });
}

void FileListTableViewController::enalbedUI()
{
    if (!HUD_)
        return;
    reloadTable();
    if (isNewReload_) {
        if (needSelectFirst_) {
            if (isWatch_)
                selectFirst();
            else
                selectDelay_.schedule(0.35, false, [this] { selectFirst(); });
            isWatch_ = false;
        }
        table_->setContentOffset(QPoint(0, 0));
    }
    needSelectFirst_ = false;
    isNewReload_ = false;
    setRootInteraction(true);
    HUD_->hide();
}

void FileListTableViewController::reloadData(const std::function<void()> &loaded)
{
    stopPlay();
    if (model_.mode() == FileListModel::Mode::Search) {
        // The remembered rows may name other recordings once the search is rebuilt.
        clearWorkingRows();
        newSearch(loaded);
        return;
    }
    cancelTrimming();
    clearWorkingRows();
    setControlViewEnabled(false);
    reloadTable();
    if (loaded)
        loaded();
}

void FileListTableViewController::newSearch(const std::function<void()> &loaded)
{
    setControlViewEnabled(false);
    QPointer<FileListTableViewController> self(this);
    WorkerThreads::shared().start([self, loaded, key = model_.searchKey().value_or("")] {
        RecordItem::List sections = FileListModel::searchResult(RecordManager::shared().recordList(), key);
        MainThread::post(self, [self, loaded, sections = std::move(sections)] {
            self->model_.setGroupList(sections);
            if (self->HUD_)
                self->enalbedUI();
            else
                self->reloadTable();
            if (loaded)
                loaded();
        });
    });
}

// ---- Sections and cells

TableViewHeader FileListTableViewController::viewForHeaderInSection(int section)
{
    const double width = table_->viewport()->width();
    TableViewHeader header;
    header.background = Helper::shared().groupHeaderBackgroundColor();
    header.separator = table_->backgroundColor();
    header.titleColor = Qt::gray;
    header.titleFont = systemFont(isPad() ? 14 : 12, true);
    header.title = headerTitle(section);
    const bool folderMode = model_.mode() == FileListModel::Mode::Folder;
    if (folderMode || model_.showsArrowInSection(section)) {
        header.titleFrame = QRectF(36, 3, width - 46, 23);
        header.imageFrame = QRectF(10, 8, 16, 16);
        header.imageAlpha = 0.1;
        header.imageName = folderMode ? "ArrowLeft.png"
                                      : (model_.isSectionHidden(section) ? "ArrowUp.png" : "ArrowDown.png");
    } else {
        header.titleFrame = QRectF(10, 3, width - 20, 23);
    }
    return header;
}

// A section's title sums the sizes of its recordings (a file status each): it is worked out
// once for each reload of the table, not at every frame the header is drawn in.
QString FileListTableViewController::headerTitle(int section)
{
    auto found = headerTitles_.find(section);
    if (found == headerTitles_.end()) {
        const RecordItem::Ptr node = model_.sectionItem(section);
        found = headerTitles_.emplace(section, node ? qs(node->fullDisplayIntro()) : QString()).first;
    }
    return found->second;
}

void FileListTableViewController::reloadTable()
{
    headerTitles_.clear();
    table_->reloadData();
}

void FileListTableViewController::headerTappedInSection(int section)
{
    if (model_.mode() == FileListModel::Mode::Folder) {
        if (auto *d = delegate())
            d->fileListTableViewControllerNeedBack(this);
    } else if (model_.showsArrowInSection(section)) {
        hiddenSection(section);
    }
}

void FileListTableViewController::hiddenSection(int section)
{
    if (model_.numberOfSections() <= 1)
        return;
    model_.toggleSection(section);
    reloadData();
}

TableViewCell FileListTableViewController::cellForRowAtIndexPath(IndexPath indexPath)
{
    CustomTableViewCell cell(indexPath, this);
    const RecordItem::Ptr item = model_.itemWithIndexPath(indexPath);
    if (!item)
        return cell;
    cell.text = qs(item->displayFilemame());
    cell.textFont = systemFont(isPad() ? 14 : 12, true);
    cell.detailFont = systemFont(isPad() ? 12 : 10);
    cell.detailColor = Qt::gray;
    const bool unknown = item->isFolder() && !item->childrenIsLoad();
    cell.detailText = unknown ? QString("...") : qs(item->displayIntro());
    cell.imageName = iconFor(*item);
    return cell;
}

void FileListTableViewController::imageTappedAtIndexPath(IndexPath indexPath)
{
    CustomTableViewCell(indexPath, this).imageTaped();
}

// ---- Playback

float FileListTableViewController::speed()
{
    return sharedSpeed;
}

void FileListTableViewController::setSpeed(float speed)
{
    sharedSpeed = speed;
    if (soundPlay_)
        soundPlay_->setRate(speed);
}

bool FileListTableViewController::isHeadphone()
{
    return sharedIsHeadphone;
}

void FileListTableViewController::setIsHeadphone(bool isHeadphone)
{
    sharedIsHeadphone = isHeadphone;
    checkHeadphone();
}

int FileListTableViewController::stepSeconds()
{
    return StepSeconds::read();
}

bool FileListTableViewController::isPlaying() const
{
    return soundPlay_ || currentPlayViewController_;
}

bool FileListTableViewController::paused() const
{
    return (!soundPlay_ || !soundPlay_->playing()) && !currentPlayViewController_;
}

double FileListTableViewController::trimStart() const
{
    return trimViewController_ ? trimViewController_->startTime() : 0;
}

double FileListTableViewController::trimEnd() const
{
    if (trimViewController_)
        return trimViewController_->endTime();
    return soundPlay_ ? soundPlay_->duration() : 0;
}

void FileListTableViewController::setSliderValue(double seconds)
{
    if (playSlider_ && playSlider_->minimum() < playSlider_->maximum())
        playSlider_->setValue(seconds);
}

void FileListTableViewController::showTimes(double elapsed, double remaining)
{
    if (timeLabel_)
        timeLabel_->setText(qs(Helper::shared().displayTime(elapsed)));
    if (timeRightLabel_)
        timeRightLabel_->setText(qs(Helper::shared().displayTime(remaining)));
}

void FileListTableViewController::playStatusDidChange()
{
    if (auto *d = delegate())
        d->fileListTableViewControllerPlayStatusDidChange(this);
}

void FileListTableViewController::playWithPath(const RecordItem::Ptr &item, bool play)
{
    const std::string path = item ? item->fullPath() : std::string();
    if (path.empty())
        return;
    stopPlay();
    NowPlaying::shared().beginReceiving(this);
    receivesRemoteControl_ = true;
    isPlayControl_ = false;
    if (item->format() == "amr")
        soundPlay_ = Player::withPath<AMRPlayer>(path);
    else
        soundPlay_ = Player::withPath<ApplePlayer>(path);
    relay_ = std::make_shared<PlayerRelay>(this, ++playerGeneration_);
    soundPlay_->setDelegate(relay_);
    if (playSlider_) {
        playSlider_->setMinimum(soundPlay_->currentTime());
        playSlider_->setMaximum(soundPlay_->duration());
    }
    if (trimViewController_)
        trimViewController_->setDuration(soundPlay_->duration());
    resetPlaying();
    if (play)
        startPlay();
    else
        updateCellDuration();
    configNowPlayingInfoCenter();
}

void FileListTableViewController::checkHeadphone()
{
    AudioSession &session = AudioSession::shared();
    const auto wanted = isHeadphone() ? AudioSession::Category::PlayAndRecord : AudioSession::Category::Playback;
    if (session.category() != wanted)
        session.setCategory(wanted, false);
    session.setActive(true);
}

void FileListTableViewController::deactivateSession()
{
    AudioSession::shared().overrideOutputToSpeaker(false);
    AudioSession::shared().setActive(false);
}

void FileListTableViewController::startPlay()
{
    const IndexPath selected = tableView()->indexPathForSelectedRow();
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
                showPlayError();
                return;
            }
            item->setDuration(soundPlay_->duration());
            item->setIsPlaying(true);
            table_->reloadRow(selected);
            if (!playTimer_.isValid())
                playTimer_.schedule(0.01, true, [this] { setPlayLocation(); });
            showPlaybackState(NowPlayingState::Playing);
        }
    }
    playStatusDidChange();
}

bool FileListTableViewController::playerStarted()
{
    soundPlay_->setRate(speed());
    soundPlay_->play();
    return soundPlay_->error().empty();
}

// A player that cannot start leaves the row and the bar paused, and says why.
void FileListTableViewController::showPlayError()
{
    const std::string error = soundPlay_->error();
    pausePlay();
    playErrorAlert_.show(error);
}

void FileListTableViewController::processReadWithIndexPath(IndexPath indexPath)
{
    const RecordItem::Ptr item = model_.itemWithIndexPath(indexPath);
    if (!item)
        return;
    item->setIsRead(true);
    table_->reloadRow(indexPath);
}

void FileListTableViewController::setPlayLocation()
{
    if (!soundPlay_)
        return;
    const double duration = soundPlay_->duration();
    const double now = soundPlay_->currentTime();
    if (playSlider_)
        playSlider_->setMaximum(duration);
    showTimes(now, duration - now);
    updateCellDuration();
    if (!isPlayControl_ && playSlider_) {
        // The slider holds the position of the previous tick: at or past the trim end, play
        // ends. A player with no length (a file it could not open) never ends by itself here.
        if (duration > 0 && playSlider_->value() >= trimEnd()) {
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

void FileListTableViewController::updateCellDuration()
{
    const IndexPath selected = tableView()->indexPathForSelectedRow();
    const RecordItem::Ptr item = model_.itemWithIndexPath(selected);
    if (!item || !soundPlay_)
        return;
    item->setDuration(soundPlay_->duration());
    table_->reloadRow(selected);
}

void FileListTableViewController::playDidEnd()
{
    resetPlaying();
    reportSeek();
    // Looping needs a length and a player that can play: one that cannot (and may report its
    // end at once) would otherwise restart forever.
    if (loop_ && soundPlay_ && soundPlay_->duration() > 0 && soundPlay_->error().empty())
        startPlay();
}

void FileListTableViewController::putBackIcon(IndexPath indexPath)
{
    const RecordItem::Ptr item = model_.itemWithIndexPath(indexPath);
    if (!item || item->isFolder())
        return;
    item->setIsPlaying(false);
    table_->reloadRow(indexPath);
}

void FileListTableViewController::pausePlay(bool resetIcon)
{
    if (soundPlay_)
        soundPlay_->pause();
    if (resetIcon)
        putBackIcon(tableView()->indexPathForSelectedRow());
    playTimer_.invalidate();
    deactivateSession();
    if (soundPlay_)
        showPlaybackState(NowPlayingState::Paused);
    playStatusDidChange();
}

void FileListTableViewController::resetPlaying()
{
    pausePlay();
    if (!soundPlay_)
        return;
    soundPlay_->setCurrentTime(trimStart());
    setSliderValue(trimStart());
    if (trimViewController_)
        trimViewController_->setCurrentTime(trimStart());
    showTimes(soundPlay_->currentTime(), soundPlay_->duration());
    playStatusDidChange();
}

void FileListTableViewController::stopPlay(IndexPath indexPath)
{
    endReceivingRemoteControl();
    if (searchBar_)
        searchBar_->resignFirstResponder();
    playTimer_.invalidate();
    if (soundPlay_)
        soundPlay_->stop();
    soundPlay_.reset();
    relay_.reset();
    setSliderValue(0);
    putBackIcon(indexPath);
    showTimes(0, 0);
    deactivateSession();
    playStatusDidChange();
}

void FileListTableViewController::skip(const std::function<double(double current, double duration)> &position)
{
    pausePlay();
    if (soundPlay_) {
        soundPlay_->setCurrentTime(position(soundPlay_->currentTime(), soundPlay_->duration()));
        setSliderValue(soundPlay_->currentTime());
        reportSeek();
    }
    startPlay();
}

void FileListTableViewController::minusSec(double seconds)
{
    skip([seconds](double current, double) { return std::max(0.0, current - seconds); });
}

void FileListTableViewController::plusSec(double seconds)
{
    // Past the end is the start of the file.
    skip([seconds](double current, double duration) { return current + seconds >= duration ? 0 : current + seconds; });
}

void FileListTableViewController::playOrPasue(bool keepPlaying)
{
    if (!tableView()->indexPathForSelectedRow().isValid())
        return;
    if (!soundPlay_)
        playWithPath(currentItem());
    else if (!soundPlay_->playing())
        startPlay();
    else if (!keepPlaying)
        pausePlay();
}

void FileListTableViewController::addSliderEvent()
{
    if (!playSlider_)
        return;
    removeSliderEvent();
    sliderConnections_ = {
        connect(playSlider_, &Slider::touchDown, this, &FileListTableViewController::playSliderDown),
        connect(playSlider_, &Slider::valueChanged, this, &FileListTableViewController::playSliderChanged),
        connect(playSlider_, &Slider::touchUp, this, &FileListTableViewController::playSliderUp),
    };
}

void FileListTableViewController::removeSliderEvent()
{
    for (const auto &connection : sliderConnections_)
        disconnect(connection);
    sliderConnections_.clear();
}

void FileListTableViewController::playSliderDown()
{
    if (!soundPlay_ || !tableView()->indexPathForSelectedRow().isValid())
        return;
    isPlayControl_ = true;
    pausePlay(false);
    playSlider_->showPopUpView(qs(Helper::shared().displayTime(playSlider_->value())));
}

void FileListTableViewController::playSliderChanged()
{
    if (!soundPlay_ || !tableView()->indexPathForSelectedRow().isValid())
        return;
    playSlider_->setPopUpText(qs(Helper::shared().displayTime(playSlider_->value())));
}

void FileListTableViewController::playSliderUp()
{
    if (!soundPlay_ || !tableView()->indexPathForSelectedRow().isValid())
        return;
    isPlayControl_ = false;
    const double duration = soundPlay_->duration();
    playSlider_->setMaximum(duration);
    const double value = playSlider_->value();
    soundPlay_->setCurrentTime(value >= duration ? 0 : value);
    setSliderValue(soundPlay_->currentTime());
    reportSeek();
    playSlider_->hidePopUpView();
    startPlay();
}

void FileListTableViewController::remoteControlReceivedWithEvent(RemoteControlEvent event)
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

bool FileListTableViewController::remoteControlIsPlaying() const
{
    return soundPlay_ && soundPlay_->playing();
}

double FileListTableViewController::remoteControlPosition() const
{
    return soundPlay_ ? soundPlay_->currentTime() : 0;
}

void FileListTableViewController::remoteControlReceivingDidResume()
{
    configNowPlayingInfoCenter();
    showPlaybackState(remoteControlIsPlaying() ? NowPlayingState::Playing : NowPlayingState::Paused);
}

bool FileListTableViewController::isRemoteControlReceiver() const
{
    return receivesRemoteControl_ && NowPlaying::shared().receiver() == this;
}

void FileListTableViewController::showPlaybackState(NowPlayingState state)
{
    if (isRemoteControlReceiver())
        NowPlaying::shared().setPlaybackState(state);
}

void FileListTableViewController::endReceivingRemoteControl()
{
    if (!receivesRemoteControl_)
        return;
    showPlaybackState(NowPlayingState::Stopped);
    NowPlaying::shared().endReceiving(this);
    receivesRemoteControl_ = false;
}

void FileListTableViewController::reportSeek()
{
    if (soundPlay_ && isRemoteControlReceiver())
        NowPlaying::shared().seeked(soundPlay_->currentTime());
}

void FileListTableViewController::configNowPlayingInfoCenter()
{
    if (soundPlay_ && isRemoteControlReceiver())
        NowPlaying::shared().setNowPlayingInfo(nowPlayingInfoOf(currentItem(), soundPlay_->duration(), soundPlay_->currentTime()));
}

void FileListTableViewController::changeProgress()
{
    if (soundPlay_ && soundPlay_->playing())
        configNowPlayingInfoCenter();
}

void FileListTableViewController::selectWalked(IndexPath indexPath)
{
    tableView()->selectRow(indexPath);
    didSelectRowAtIndexPath(indexPath);
}

bool FileListTableViewController::selectFirst()
{
    const IndexPath found = model_.firstRecording();
    if (found.isValid())
        selectWalked(found);
    return found.isValid();
}

bool FileListTableViewController::previous()
{
    const IndexPath found = model_.previousRecording(tableView()->indexPathForSelectedRow());
    if (found.isValid())
        selectWalked(found);
    return found.isValid();
}

bool FileListTableViewController::next()
{
    const IndexPath found = model_.nextRecording(tableView()->indexPathForSelectedRow());
    if (found.isValid())
        selectWalked(found);
    return found.isValid();
}

// ---- Selection

RecordItem::Ptr FileListTableViewController::currentItem() const
{
    return table_ ? model_.itemWithIndexPath(table_->indexPathForSelectedRow()) : nullptr;
}

std::optional<std::string> FileListTableViewController::urlWithIndexPath(IndexPath indexPath) const
{
    const RecordItem::Ptr item = model_.itemWithIndexPath(indexPath);
    if (!item)
        return std::nullopt;
    return item->fullPath();
}

std::optional<std::string> FileListTableViewController::currentUrl() const
{
    return table_ ? urlWithIndexPath(table_->indexPathForSelectedRow()) : std::nullopt;
}

RecordItem::List FileListTableViewController::selectedFileItemList() const
{
    RecordItem::List files;
    for (const IndexPath &indexPath : table_->indexPathsForSelectedRows())
        if (RecordItem::Ptr item = model_.itemWithIndexPath(indexPath); item && !item->isFolder())
            files.push_back(item);
    std::stable_sort(files.begin(), files.end(), [](const RecordItem::Ptr &a, const RecordItem::Ptr &b) {
        return a->date().value_or(0) < b->date().value_or(0);
    });
    return files;
}

RecordItem::List FileListTableViewController::getNotDisplayFoler() const
{
    RecordItem::List folders;
    const auto addOnce = [&folders](const RecordItem::Ptr &folder) {
        if (folder && std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    };
    for (const IndexPath &indexPath : table_->indexPathsForSelectedRows()) {
        const RecordItem::Ptr item = model_.itemWithIndexPath(indexPath);
        if (!item)
            continue;
        addOnce(item->parent());
        if (item->isFolder())
            addOnce(item);
    }
    return folders;
}

void FileListTableViewController::cancelTrimming()
{
    if (trimViewController_)
        trimViewController_->cancelTrimming();
}

void FileListTableViewController::clearWorkingRows()
{
    modifyData_.reset();
    modifyIndexPath_ = {};
    lastIndexPath_ = {};
    needReselectIndexPath_ = {};
}

void FileListTableViewController::setControlViewEnabled(bool enabled)
{
    std::vector<QWidget *> views;
    if (controlView_)
        for (QWidget *child : controlView_->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            views.push_back(child);
    for (const auto &view : otherControlViews_)
        if (view)
            views.push_back(view);
    const bool editing = tableView()->isEditing();
    const RecordItem::Ptr selected = currentItem();
    const bool folderSelected = selected && selected->isFolder();
    for (QWidget *view : views) {
        // Exactly these classes: a subclass of a button (a composite control) is left alone.
        if (typeid(*view) == typeid(Button)) {
            auto *button = static_cast<Button *>(view);
            if (button->tag() != 100)
                button->setEnabled(enabled);
            if (button->tag() == 200 && (editing || folderSelected))
                button->setEnabled(false);
        } else if (typeid(*view) == typeid(Slider)) {
            ui::setTouchesEnabled(view, enabled && table_->indexPathForSelectedRow().isValid() && !editing);
        }
    }
}

void FileListTableViewController::didSelectRowAtIndexPath(IndexPath indexPath)
{
    if (table_->isEditing()) {
        setControlViewEnabled(!table_->indexPathsForSelectedRows().empty());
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
        table_->deselectRow(indexPath, true);
        cancelTrimming();
        if (auto *d = delegate())
            d->fileListTableViewControllerNavToItem(this, item);
        return;
    }
    if (lastIndexPath_.isValid() && lastIndexPath_ != indexPath)
        stopPlay(lastIndexPath_);
    table_->selectRow(indexPath, true);
    setControlViewEnabled(true);
    if (!item->isPlaying())
        playWithPath(item, false);
    playStatusDidChange();
    lastIndexPath_ = indexPath;
    needReselectIndexPath_ = indexPath;
}

void FileListTableViewController::didDeselectRowAtIndexPath(IndexPath)
{
    if (table_->isEditing())
        setControlViewEnabled(!table_->indexPathsForSelectedRows().empty());
}

void FileListTableViewController::customTableViewCellImageTaped(const CustomTableViewCell &cell)
{
    if (table_->isEditing())
        return;
    const IndexPath indexPath = cell.indexPath();
    const RecordItem::Ptr item = model_.itemWithIndexPath(indexPath);
    if (!item)
        return;
    table_->selectRow(indexPath);
    if (item->isFolder()) {
        if (lastIndexPath_.isValid())
            stopPlay(lastIndexPath_);
        stopPlay();
        table_->deselectRow(indexPath, true);
        table_->selectRow(indexPath, true);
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
            if (auto *d = delegate())
                d->fileListTableViewControllerStartPlay(this);
        }
    }
    needReselectIndexPath_ = indexPath;
    playStatusDidChange();
}

void FileListTableViewController::longPressBeganAtPoint(QPoint point)
{
    if (table_->isEditing())
        return;
    const IndexPath indexPath = table_->indexPathForRowAtPoint(point);
    if (!model_.itemWithIndexPath(indexPath))
        return;
    if (lastIndexPath_.isValid())
        stopPlay(lastIndexPath_);
    table_->selectRow(indexPath);
    setControlViewEnabled(true);
    cancelTrimming();
    if (auto *d = delegate())
        d->fileListTableViewControllerPopAction(this);
}

void FileListTableViewController::commitDeleteForRowAtIndexPath(IndexPath indexPath)
{
    needDeleteIndexPath_ = indexPath;
    needDeleteItem_ = model_.itemWithIndexPath(indexPath);
    if (auto *d = delegate())
        d->fileListTableViewControllerNeedDelete(this);
}

void FileListTableViewController::previewRowAtIndexPath(IndexPath indexPath)
{
    if (!model_.itemWithIndexPath(indexPath))
        return;
    table_->selectRow(indexPath);
    didSelectRowAtIndexPath(indexPath);
    lastIndexPath_ = indexPath;
    pausePlay();
    const RecordItem::Ptr item = currentItem();
    if (!item || item->isFolder() || item->size() == 0 || !soundPlay_ || soundPlay_->duration() <= 0 ||
        item->format() == "amr" || !previewHook_)
        return;
    // The preview offers the share actions of the file menu for the same recording.
    const WatchSession &watch = WatchSession::shared();
    currentPlayViewController_ = previewHook_(item, PeekSession::tagFor(item->size(), watch.isSupported() && watch.isReachable()));
}

void FileListTableViewController::viewWillAppear()
{
    if (!tableView()->indexPathForSelectedRow().isValid() && lastIndexPath_.isValid())
        table_->selectRow(lastIndexPath_);
}

void FileListTableViewController::selectedCurrent()
{
    tableView()->selectRow(needReselectIndexPath_);
}

// ---- Rename

void FileListTableViewController::rename()
{
    const IndexPath selected = tableView()->indexPathForSelectedRow();
    const RecordItem::Ptr item = model_.itemWithIndexPath(selected);
    if (!item)
        return;
    modifyData_ = item;
    modifyIndexPath_ = selected;
    inputAlert_ = new AlertView(ui::text("EnterNewName"), QString(), ui::text("Cancel"), {ui::text("OK")});
    inputAlert_->setTag(1);
    inputAlert_->setStyle(AlertView::Style::PlainTextInput);
    inputAlert_->textField()->setClearButtonEnabled(true);
    inputAlert_->textField()->setText(qs(item->displayFilemame()));
    connect(inputAlert_, &AlertView::didDismiss, this, [this](int index) { alertDidDismiss(index); });
    inputAlert_->show();
    inputAlert_->textField()->setFocus();
    table_->selectRow(selected);
    setControlViewEnabled(true);
    needReselectIndexPath_ = selected;
}

void FileListTableViewController::alertDidDismiss(int buttonIndex)
{
    const RecordItem::Ptr item = modifyData_.lock();
    const QString typed = inputAlert_ && inputAlert_->textField() ? inputAlert_->textField()->text() : QString();
    if (buttonIndex == 1 && item) {
        const std::string name = Helper::shared().validFileName(typed.toStdString());
        if (!name.empty() && name != item->displayFilemame()) {
            cancelTrimming();
            resetPlaying();
            if (item->rename(name))
                table_->reloadRow(modifyIndexPath_);
            else
                (new AlertView(QString(), ui::text("CanNotUseFilename"), ui::text("OK")))->show();
        }
    }
    modifyData_.reset();
    modifyIndexPath_ = {};
}

void FileListTableViewController::hiddenActionSheet()
{
    if (searchBar_)
        searchBar_->resignFirstResponder();
    if (inputAlert_)
        inputAlert_->dismissWithClickedButtonIndex(100000);
}

// ---- Delete and move

bool FileListTableViewController::isModifyingAllowed() const
{
    return !HUD_;
}

void FileListTableViewController::runOnRows(const std::function<void()> &work)
{
    stopPlay();
    clearWorkingRows();
    showOverlay(rootView_ ? rootView_.data() : view());
    setControlViewEnabled(false);
    setRootInteraction(false);
    const bool search = model_.mode() == FileListModel::Mode::Search;
    QPointer<FileListTableViewController> self(this);
    WorkerThreads::shared().start([self, work, search] {
        work();
        MainThread::post(self, [self, search] {
            if (search)
                self->newSearch();
            else
                self->enalbedUI();
        });
    });
}

void FileListTableViewController::deleteCurrent()
{
    if (needDeleteIndexPath_.isValid()) {
        // Only the row that was swiped, and only while its recording is still in its folder:
        // a reload in between may have put another recording at that row.
        const RecordItem::Ptr item = needDeleteItem_.lock();
        needDeleteIndexPath_ = {};
        needDeleteItem_.reset();
        const RecordItem::Ptr parent = item ? item->parent() : nullptr;
        if (!parent || !parent->childrenIsLoad())
            return;
        const RecordItem::List siblings = parent->children();
        if (std::find(siblings.begin(), siblings.end(), item) == siblings.end())
            return;
        if (!isModifyingAllowed())
            return;
        runOnRows([parent, item] { parent->removeChildren({item}); });
        return;
    }
    deleteCurrent(tableView()->indexPathsForSelectedRows());
}

void FileListTableViewController::cancelDelete()
{
    needDeleteIndexPath_ = {};
    needDeleteItem_.reset();
}

void FileListTableViewController::deleteCurrent(const std::vector<IndexPath> &indexPaths)
{
    if (!isModifyingAllowed())
        return;
    // Each row leaves its real folder (a search row too), and the marks are written once.
    RecordItem::List items;
    for (const IndexPath &indexPath : indexPaths)
        if (RecordItem::Ptr item = model_.itemWithIndexPath(indexPath))
            items.push_back(item);
    runOnRows([items] { RecordItem::removeItems(items); });
}

void FileListTableViewController::moveCurrentTo(const RecordItem::Ptr &folder)
{
    if (!isModifyingAllowed() || !folder)
        return;
    // The rows are resolved to their nodes before anything moves, so earlier moves cannot
    // shift later rows.
    RecordItem::List items;
    for (const IndexPath &indexPath : tableView()->indexPathsForSelectedRows())
        if (RecordItem::Ptr item = model_.itemWithIndexPath(indexPath))
            items.push_back(item);
    runOnRows([items, folder] { RecordItem::moveItems(items, folder); });
}
