/*
 * Runs one preview's playback and its ties to the audio session, the now-playing display and a
 * repeating position timer. start() must come first: it sets up the session, opens the player,
 * hooks its reports and starts the timer. The play, pause, skip and seek actions do nothing
 * without a player. Each seek goes through PlaybackCore, tells NowPlaying and pushes the new
 * position to the delegate at once. The destructor cancels the timer, drops the player, then
 * releases the now-playing display and the audio session.
 */
#include "files/PeekSession.h"

#include "engine/Player.h"
#include "files/ActionMenus.h"
#include "files/NowPlayingDisplay.h"
#include "files/PlaybackCore.h"
#include "files/StepSeconds.h"
#include "platform/audio/AudioSession.h"
#include "platform/core/MainThread.h"

namespace {
// How often the elapsed and remaining times follow the player.
constexpr double kPositionInterval = 0.05;
constexpr uint64_t kLargeFile = 15000000;
} // namespace

// The player's end report reaches the session through a weak reference, so a late one after the
// session has gone does nothing.
class PeekSession::PlayerEvents : public AudioPlayerDelegate {
public:
    explicit PlayerEvents(PeekSession &session) : session_(session) {}
    void audioPlayerDidFinishPlaying(AudioPlayer &, bool) override { session_.pauseAction(); }
    void audioPlayerDecodeErrorDidOccur(AudioPlayer &, const std::string &) override { session_.pauseAction(); }

private:
    PeekSession &session_;
};

int PeekSession::tagFor(uint64_t fileSize, bool watchReachable)
{
    // e.g. a 20,000,000-byte file with the watch reachable gives 70, and 1,000,000 bytes without
    // it gives 2.
    if (fileSize < kLargeFile)
        return watchReachable ? 20 : 2;
    return watchReachable ? 70 : 7;
}

PeekSession::PeekSession(RecordItem::Ptr item, std::string path, int tag, Delegate &delegate, Scheduler &scheduler)
    : item_(item), path_(std::move(path)), tag_(tag), delegate_(delegate), scheduler_(scheduler)
{
}

PeekSession::~PeekSession()
{
    // The timer is cancelled first, as its callback captures this.
    scheduler_.cancel(positionTimer_);
    player_.reset();
    auto &nowPlaying = NowPlaying::shared();
    // The display is set to stopped only while this session is its receiver, so another receiver's
    // state is left alone.
    if (nowPlaying.receiver() == this)
        nowPlaying.setPlaybackState(NowPlayingState::Stopped);
    nowPlaying.endReceiving(this);
    // The speaker route and the session are given back only when start() took them.
    if (started_) {
        auto &session = AudioSession::shared();
        session.overrideOutputToSpeaker(false);
        session.setActive(false);
    }
}

bool PeekSession::start()
{
    if (started_)
        return hasPlayer();
    started_ = true;
    auto &session = AudioSession::shared();
    if (session.category() != AudioSession::Category::PlayAndRecord)
        session.setCategory(AudioSession::Category::PlayAndRecord, false);
    session.overrideOutputToSpeaker(true);
    session.setActive(true);
    NowPlaying::shared().beginReceiving(this);

    player_ = AudioPlayer::open(path_);
    // A file that fails to open leaves started_ set, so the destructor still releases the session.
    if (!player_)
        return false;
    events_ = std::make_shared<PlayerEvents>(*this);
    player_->setDelegate(events_);
    player_->setPlayedBlockHandler([this](const float *samples, int count) {
        // The block is copied into the posted task instead of keeping the player's pointer, and
        // lifetime_ drops the task if the session goes first.
        MainThread::post(&lifetime_, [this, block = std::vector<float>(samples, samples + count)] {
            delegate_.peekDidPlayBlock(block);
        });
    });
    positionTimer_ = scheduler_.schedule(kPositionInterval, true, [this] { updatePosition(); });
    playAction();
    configNowPlayingInfoCenter();
    return true;
}

void PeekSession::playAction()
{
    if (!player_)
        return;
    // play() reports whether playback started; on a failure the display stays paused and the
    // delegate is told there is no output.
    const bool playing = player_->play();
    NowPlaying::shared().setPlaybackState(playing ? NowPlayingState::Playing : NowPlayingState::Paused);
    delegate_.peekPlayingDidChange(playing);
    if (!playing)
        delegate_.peekCannotPlay(Player::kNoOutput);
}

void PeekSession::pauseAction()
{
    if (!player_)
        return;
    player_->pause();
    NowPlaying::shared().setPlaybackState(NowPlayingState::Paused);
    delegate_.peekPlayingDidChange(false);
}

void PeekSession::minusSecAction()
{
    if (!player_)
        return;
    // The time is read back from the player after each seek, so the position the player settled on
    // is what NowPlaying and the delegate get.
    player_->setCurrentTime(PlaybackCore::skipBack(player_->currentTime(), stepSeconds()));
    NowPlaying::shared().seeked(player_->currentTime());
    updatePosition();
}

void PeekSession::plusSecAction()
{
    if (!player_)
        return;
    player_->setCurrentTime(PlaybackCore::skipForward(player_->currentTime(), stepSeconds(), player_->duration()));
    NowPlaying::shared().seeked(player_->currentTime());
    updatePosition();
}

void PeekSession::playSliderDown()
{
    // While the slider is held, timer ticks are ignored so the slider is not pulled away from the
    // user's value.
    isPlayControl_ = true;
    pauseAction();
}

void PeekSession::playSliderUp(double value)
{
    isPlayControl_ = false;
    if (!player_)
        return;
    player_->setCurrentTime(PlaybackCore::sliderTarget(value, player_->duration()));
    NowPlaying::shared().seeked(player_->currentTime());
    updatePosition();
    playAction();
}

int PeekSession::stepSeconds() const
{
    return StepSeconds::read();
}

void PeekSession::setStepSeconds(int seconds)
{
    StepSeconds::store(seconds);
    delegate_.peekStepDidChange(stepSeconds());
}

void PeekSession::stepPopoverValueChange(bool plus)
{
    setStepSeconds(StepSeconds::next(stepSeconds(), plus));
}

std::vector<PeekSession::Action> PeekSession::previewActionItems() const
{
    // The file menu of the tag without its "More": the indexes are the menu's, so a choice
    // reaches the menu's dispatcher as the same button would.
    const menus::Sheet menu = menus::fileMenuWithTag(tag_);
    std::vector<Action> actions;
    // e.g. buttons "A", "More", "B" give actions with indexes 0 and 2, keeping the menu's own
    // positions for the dispatcher.
    for (size_t index = 0; index < menu.buttons.size(); ++index)
        if (menu.buttons[index] != "More")
            actions.push_back({int(index), menu.buttons[index], menu.destructive && index == 0});
    return actions;
}

NowPlayingInfo PeekSession::nowPlayingInfo() const
{
    return updateNowPlayingInfo(item_.lock(), duration(), currentTime());
}

void PeekSession::configNowPlayingInfoCenter()
{
    NowPlaying::shared().setNowPlayingInfo(nowPlayingInfo());
}

// While playing, the display's elapsed time follows the player.
void PeekSession::changeProgress()
{
    if (isPlaying())
        configNowPlayingInfoCenter();
}

void PeekSession::updatePosition()
{
    if (!player_ || isPlayControl_)
        return;
    delegate_.peekPositionDidChange(player_->currentTime(), player_->duration());
    changeProgress();
}

void PeekSession::remoteControlReceivedWithEvent(RemoteControlEvent event)
{
    PlaybackCore::receiveRemoteControl(event, {[this] { playAction(); }, [this] { pauseAction(); },
                                               [this] { plusSecAction(); }, [this] { minusSecAction(); }});
}
