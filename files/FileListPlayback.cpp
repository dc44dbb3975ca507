/*
 * Plays the selected recording of one list level inline. playWithPath makes a player through the
 * factory, gives it a fresh PlayerRelay and sets the slider range from it. startPlay marks the row
 * read, starts the player and a repeating 0.01 s timer whose ticks (setPlayLocation) move the
 * slider, the times and the cell's duration, and end play once the previous tick's slider reaches
 * the trim end. Pause, reset and stop each cancel that timer and deactivate the audio session, and
 * stop also drops the player and its relay and gives up remote control. The selected row is read
 * anew from the delegate and the model on every call, and now-playing updates go out only while
 * this object is the registered receiver.
 */
#include "files/FileListPlayback.h"

#include "common/Helper.h"
#include "files/NowPlayingDisplay.h"
#include "files/PlaybackCore.h"
#include "files/StepSeconds.h"
#include "files/TrimPanel.h"
#include "platform/audio/AudioSession.h"
#include "platform/core/MainThread.h"

#include <algorithm>

namespace {
// Period of the repeating timer that startPlay schedules; each tick runs setPlayLocation.
constexpr double tickSeconds = 0.01;
} // namespace

// Hands a player's reports to the main thread. Each relay belongs to one player, numbered by the
// playback, so a report that arrives after its player was replaced finds another number current
// and is dropped (a new player may well take the old one's address).
class FileListPlayback::PlayerRelay : public PlayerDelegate {
public:
    // The generation is the value playerGeneration_ took when this relay's player was made; it is
    // compared only later, on the main thread.
    PlayerRelay(FileListPlayback *playback, uint64_t generation) : playback_(playback), generation_(generation) {}

    void playerDidFinishPlaying(Player *, bool) override
    {
        post([](FileListPlayback &playback) { playback.playDidEnd(); });
    }
    void playerBeginInterruption(Player *) override
    {
        post([](FileListPlayback &playback) { playback.pausePlay(); });
    }
    void playerEndInterruption(Player *, unsigned options) override
    {
        // Nonzero options resume play; zero stops outright, which drops the player and its relay.
        post([options](FileListPlayback &playback) {
            if (options)
                playback.startPlay();
            else
                playback.stopPlay();
        });
    }

private:
    void post(std::function<void(FileListPlayback &)> action)
    {
        // Checked on arrival: the playback still exists, it still holds a player, and its
        // generation is this relay's. For example, a finish report from relay 3 that arrives after
        // player 4 was made finds generation 4 and is dropped; after stopPlay soundPlay_ is empty,
        // so every report is dropped.
        MainThread::post(playback_, [playback = playback_, generation = generation_, action = std::move(action)] {
            if (playback && playback->soundPlay_ && playback->playerGeneration_ == generation)
                action(*playback);
        });
    }

    // QPointer turns null once this QObject is destroyed, so a report queued behind the destructor
    // does nothing.
    QPointer<FileListPlayback> playback_;
    uint64_t generation_;
};

FileListPlayback::FileListPlayback(Delegate &delegate, const FileListModel &model, Scheduler &scheduler,
                                   PlayerFactory makePlayer)
    : delegate_(delegate), model_(model), scheduler_(scheduler), makePlayer_(std::move(makePlayer))
{
}

FileListPlayback::~FileListPlayback()
{
    // std::exchange hands the old timer id to cancel and leaves 0, the value isPlayTimerRunning
    // reads as no timer.
    scheduler_.cancel(std::exchange(playTimer_, 0));
    if (soundPlay_)
        soundPlay_->stop();
    endReceivingRemoteControl();
}

IndexPath FileListPlayback::selectedRow() const
{
    const std::vector<IndexPath> rows = delegate_.indexPathsForSelectedRows();
    // Only the first selected row counts; with no selection a default IndexPath goes to the model.
    return rows.empty() ? IndexPath() : rows.front();
}

RecordItem::Ptr FileListPlayback::selectedItem() const
{
    return model_.itemWithIndexPath(selectedRow());
}

void FileListPlayback::setSpeed(float speed)
{
    // choices_ may be shared with another level through shareChoices; only this level's player
    // gets the rate now, and any player takes it at its next playerStarted, which sets the rate
    // from speed().
    choices_->speed = speed;
    if (soundPlay_)
        soundPlay_->setRate(speed);
}

void FileListPlayback::setIsHeadphone(bool isHeadphone)
{
    choices_->isHeadphone = isHeadphone;
    // Switches the audio session category at once, even while paused.
    checkHeadphone();
}

int FileListPlayback::stepSeconds()
{
    return StepSeconds::read();
}

bool FileListPlayback::isPlaying() const
{
    // A held player counts as playing even when paused; an open preview counts too, until its
    // QPointer clears.
    return soundPlay_ || currentPlayViewController_;
}

bool FileListPlayback::paused() const
{
    // True also for a stopped level, since no player means not playing.
    return (!soundPlay_ || !soundPlay_->playing()) && !currentPlayViewController_;
}

double FileListPlayback::trimStart() const
{
    return trimViewController_ ? trimViewController_->startTime() : 0;
}

double FileListPlayback::trimEnd() const
{
    if (trimViewController_)
        return trimViewController_->endTime();
    // Without a trim panel the range is the whole file: 0 to the player's duration, or 0 to 0 with
    // no player.
    return soundPlay_ ? soundPlay_->duration() : 0;
}

void FileListPlayback::setSliderRange(double minimum, double maximum)
{
    sliderMinimum_ = minimum;
    // std::max keeps the range from inverting: minimum 2 and maximum 0 (a player with no length)
    // give 2 to 2, and the value is clamped to 2.
    sliderMaximum_ = std::max(minimum, maximum);
    sliderValue_ = std::clamp(sliderValue_, sliderMinimum_, sliderMaximum_);
    delegate_.sliderDidChange(sliderMinimum_, sliderMaximum_, sliderValue_);
}

void FileListPlayback::setSliderValue(double seconds)
{
    // A collapsed range, such as 0 to 0 before a length is known, ignores the value: the slider
    // keeps its old position and the delegate hears nothing.
    if (sliderMinimum_ >= sliderMaximum_)
        return;
    sliderValue_ = std::clamp(seconds, sliderMinimum_, sliderMaximum_);
    delegate_.sliderDidChange(sliderMinimum_, sliderMaximum_, sliderValue_);
}

void FileListPlayback::showTimes(double elapsed, double remaining)
{
    delegate_.timesDidChange(elapsed, remaining);
}

void FileListPlayback::playWithPath(const RecordItem::Ptr &item, bool play)
{
    const std::string path = item ? item->fullPath() : std::string();
    // With no item or no path the current player, if any, keeps going.
    if (path.empty())
        return;
    // stopPlay ends remote control, so receiving has to begin again after it, not before.
    stopPlay();
    NowPlaying::shared().beginReceiving(this);
    receivesRemoteControl_ = true;
    isPlayControl_ = false;
    soundPlay_ = makePlayer_(path);
    // Pre-increment gives each relay a generation no earlier relay had, so reports of the player
    // replaced here are dropped.
    relay_ = std::make_shared<PlayerRelay>(this, ++playerGeneration_);
    soundPlay_->setDelegate(relay_);
    setSliderRange(soundPlay_->currentTime(), soundPlay_->duration());
    if (trimViewController_)
        trimViewController_->setDuration(soundPlay_->duration());
    // Pauses and moves the new player to the trim start: the prepared state.
    resetPlaying();
    if (play)
        startPlay();
    else
        updateCellDuration();
    // Sent last, once the player and its position are set.
    configNowPlayingInfoCenter();
}

void FileListPlayback::checkHeadphone()
{
    AudioSession &session = AudioSession::shared();
    // The earpiece choice needs PlayAndRecord; otherwise Playback. The category is set only when
    // it differs.
    const auto wanted = isHeadphone() ? AudioSession::Category::PlayAndRecord : AudioSession::Category::Playback;
    if (session.category() != wanted)
        session.setCategory(wanted, false);
    session.setActive(true);
}

void FileListPlayback::deactivateSession()
{
    AudioSession::shared().overrideOutputToSpeaker(false);
    AudioSession::shared().setActive(false);
}

void FileListPlayback::startPlay()
{
    // Acts on the selected row, not on the player's own file; a folder row is only marked read and
    // reported.
    const IndexPath selected = selectedRow();
    const RecordItem::Ptr item = model_.itemWithIndexPath(selected);
    if (!item)
        return;
    // The row is marked read before anything can fail, so even a player that cannot start leaves
    // it read.
    processReadWithIndexPath(selected);
    if (!item->isFolder()) {
        checkHeadphone();
        // With no player yet, makes one at the trim start; play is false so playWithPath does not
        // call back into startPlay.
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
            // One timer at most: a second startPlay while playing does not stack ticks.
            if (!playTimer_)
                playTimer_ = scheduler_.schedule(tickSeconds, true, [this] { setPlayLocation(); });
            showPlaybackState(NowPlayingState::Playing);
        }
    }
    delegate_.playStatusDidChange();
}

// Asks the player to play: false when it cannot (its error() says why).
bool FileListPlayback::playerStarted()
{
    // The rate is set at every start so a speed changed through shared Choices takes effect.
    soundPlay_->setRate(speed());
    soundPlay_->play();
    return soundPlay_->error().empty();
}

void FileListPlayback::processReadWithIndexPath(IndexPath indexPath)
{
    const RecordItem::Ptr item = model_.itemWithIndexPath(indexPath);
    if (!item)
        return;
    item->setIsRead(true);
    delegate_.reloadRow(indexPath);
}

void FileListPlayback::setPlayLocation()
{
    if (!soundPlay_)
        return;
    const double duration = soundPlay_->duration();
    const double now = soundPlay_->currentTime();
    // The range is refreshed on each tick from the player's duration, keeping the old minimum.
    setSliderRange(sliderMinimum_, duration);
    // Remaining is duration minus position: 12.5 s into a 60 s file shows 12.5 and 47.5.
    showTimes(now, duration - now);
    updateCellDuration();
    // While the slider is held (playSliderDown to playSliderUp) the tick leaves the slider and the
    // trim position alone.
    if (!isPlayControl_) {
        // The slider holds the position of the previous tick: at or past the trim end, play
        // ends. A player with no length (a file it could not open) never ends by itself here.
        if (duration > 0 && sliderValue_ >= trimEnd()) {
            // With a trim of 5 to 20 s and a previous tick at 20.003, the slider goes back to 5
            // and playDidEnd rewinds the player there too; without a trim panel the end is the
            // duration.
            setSliderValue(trimStart());
            if (trimViewController_)
                trimViewController_->setCurrentTime(trimStart());
            // Returns before changeProgress: playDidEnd has already paused and reported the seek.
            playDidEnd();
            return;
        }
        setSliderValue(now);
        if (trimViewController_)
            trimViewController_->setCurrentTime(now);
    }
    changeProgress();
}

void FileListPlayback::updateCellDuration()
{
    const IndexPath selected = selectedRow();
    const RecordItem::Ptr item = model_.itemWithIndexPath(selected);
    if (!item || !soundPlay_)
        return;
    // The length is written into the item so the row's cell can show it.
    item->setDuration(soundPlay_->duration());
    delegate_.reloadRow(selected);
}

void FileListPlayback::playDidEnd()
{
    // Pauses and rewinds to the trim start, then tells the now-playing display the new position.
    resetPlaying();
    reportSeek();
    // Looping needs a length and a player that can play: one that cannot (and may report its
    // end at once) would otherwise restart forever.
    if (loop_ && soundPlay_ && soundPlay_->duration() > 0 && soundPlay_->error().empty())
        startPlay();
}

void FileListPlayback::putBackIcon(IndexPath indexPath)
{
    const RecordItem::Ptr item = model_.itemWithIndexPath(indexPath);
    // Folder rows have no play icon to put back.
    if (!item || item->isFolder())
        return;
    item->setIsPlaying(false);
    delegate_.reloadRow(indexPath);
}

void FileListPlayback::pausePlay(bool resetIcon)
{
    if (soundPlay_)
        soundPlay_->pause();
    // playSliderDown passes false so the row keeps its playing icon while the slider is held.
    if (resetIcon)
        putBackIcon(selectedRow());
    scheduler_.cancel(std::exchange(playTimer_, 0));
    deactivateSession();
    // With no player the Stopped state set by stopPlay stands.
    if (soundPlay_)
        showPlaybackState(NowPlayingState::Paused);
    delegate_.playStatusDidChange();
}

void FileListPlayback::resetPlaying()
{
    pausePlay();
    // Without a player a reset is only a pause.
    if (!soundPlay_)
        return;
    soundPlay_->setCurrentTime(trimStart());
    setSliderValue(trimStart());
    if (trimViewController_)
        trimViewController_->setCurrentTime(trimStart());
    showTimes(soundPlay_->currentTime(), soundPlay_->duration());
    delegate_.playStatusDidChange();
}

void FileListPlayback::stopPlay()
{
    stopPlay(selectedRow());
}

void FileListPlayback::stopPlay(IndexPath indexPath)
{
    endReceivingRemoteControl();
    delegate_.resignSearchBar();
    scheduler_.cancel(std::exchange(playTimer_, 0));
    if (soundPlay_)
        soundPlay_->stop();
    // The relay goes with its player; reports it already posted find no player and are dropped.
    soundPlay_.reset();
    relay_.reset();
    // Has an effect only while the slider's range is not collapsed; the range itself is left as it
    // was.
    setSliderValue(0);
    putBackIcon(indexPath);
    showTimes(0, 0);
    deactivateSession();
    delegate_.playStatusDidChange();
}

void FileListPlayback::skip(const std::function<double(double current, double duration)> &position)
{
    // A skip pauses, moves and then starts play, so skipping while paused also starts play; with
    // no player, startPlay makes one from the selection and plays from the trim start.
    pausePlay();
    if (soundPlay_) {
        soundPlay_->setCurrentTime(position(soundPlay_->currentTime(), soundPlay_->duration()));
        setSliderValue(soundPlay_->currentTime());
        reportSeek();
    }
    startPlay();
}

void FileListPlayback::minusSec(double seconds)
{
    skip([seconds](double current, double) { return PlaybackCore::skipBack(current, seconds); });
}

void FileListPlayback::plusSec(double seconds)
{
    skip([seconds](double current, double duration) { return PlaybackCore::skipForward(current, seconds, duration); });
}

void FileListPlayback::seekTo(double seconds)
{
    if (!soundPlay_)
        return;
    // The slider is set from the player's actual time afterwards, so it shows where the player
    // landed; no seek is reported here.
    soundPlay_->setCurrentTime(seconds);
    setSliderValue(soundPlay_->currentTime());
}

void FileListPlayback::playSliderDown(double value)
{
    // Slider events do nothing without a player or a selected row.
    if (!soundPlay_ || !selectedRow().isValid())
        return;
    // Marks the drag before the pause so that no tick moves the slider under the finger.
    isPlayControl_ = true;
    pausePlay(false);
    delegate_.sliderBubbleDidChange(Helper::shared().displayTime(value));
}

void FileListPlayback::playSliderChanged(double value)
{
    if (!soundPlay_ || !selectedRow().isValid())
        return;
    delegate_.sliderBubbleDidChange(Helper::shared().displayTime(value));
}

void FileListPlayback::playSliderUp(double value)
{
    if (!soundPlay_ || !selectedRow().isValid())
        return;
    isPlayControl_ = false;
    const double duration = soundPlay_->duration();
    setSliderRange(sliderMinimum_, duration);
    // PlaybackCore maps the released value against the refreshed duration; the slider then follows
    // the player's real position.
    soundPlay_->setCurrentTime(PlaybackCore::sliderTarget(value, duration));
    setSliderValue(soundPlay_->currentTime());
    reportSeek();
    // No text hides the bubble.
    delegate_.sliderBubbleDidChange(std::nullopt);
    // Releasing always resumes play, even if the level was paused before the drag.
    startPlay();
}

void FileListPlayback::remoteControlReceivedWithEvent(RemoteControlEvent event)
{
    // The step is read at each event, so a changed step applies to the next remote skip.
    PlaybackCore::receiveRemoteControl(event, {[this] { startPlay(); }, [this] { pausePlay(); },
                                               [this] { plusSec(stepSeconds()); }, [this] { minusSec(stepSeconds()); }});
}

bool FileListPlayback::remoteControlIsPlaying() const
{
    return soundPlay_ && soundPlay_->playing();
}

double FileListPlayback::remoteControlPosition() const
{
    return soundPlay_ ? soundPlay_->currentTime() : 0;
}

void FileListPlayback::remoteControlReceivingDidResume()
{
    configNowPlayingInfoCenter();
    // Resuming as receiver resends the info and the current state.
    showPlaybackState(soundPlay_ && soundPlay_->playing() ? NowPlayingState::Playing : NowPlayingState::Paused);
}

bool FileListPlayback::isRemoteControlReceiver() const
{
    // Both are needed: this object began receiving, and NowPlaying still names it rather than
    // another receiver.
    return receivesRemoteControl_ && NowPlaying::shared().receiver() == this;
}

void FileListPlayback::showPlaybackState(NowPlayingState state)
{
    if (isRemoteControlReceiver())
        NowPlaying::shared().setPlaybackState(state);
}

void FileListPlayback::endReceivingRemoteControl()
{
    // Only the first call after beginReceiving does anything, so stopPlay followed by the
    // destructor ends receiving once.
    if (!receivesRemoteControl_)
        return;
    showPlaybackState(NowPlayingState::Stopped);
    NowPlaying::shared().endReceiving(this);
    receivesRemoteControl_ = false;
}

void FileListPlayback::reportSeek()
{
    if (soundPlay_ && isRemoteControlReceiver())
        NowPlaying::shared().seeked(soundPlay_->currentTime());
}

void FileListPlayback::configNowPlayingInfoCenter()
{
    if (soundPlay_ && isRemoteControlReceiver())
        NowPlaying::shared().setNowPlayingInfo(
            updateNowPlayingInfo(selectedItem(), soundPlay_->duration(), soundPlay_->currentTime()));
}

void FileListPlayback::changeProgress()
{
    // The info is refreshed on ticks only while the player is actually playing.
    if (soundPlay_ && soundPlay_->playing())
        configNowPlayingInfoCenter();
}

