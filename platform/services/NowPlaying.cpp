/*
 * Keeps the receiver stack, the display and the playback state for every NowPlaying, and leaves
 * publishing to subclasses through the two DidChange hooks, which the setters call only on a real
 * change. A receiver's destructor reaches the installed instance through forget and removes itself
 * from the stack. Desktop commands pass through deliver, which rewrites the toggle and Stop before
 * the current receiver sees them.
 */
#include "platform/services/NowPlaying.h"

#include "platform/services/MprisNowPlaying.h"
#include "platform/services/SharedService.h"

RemoteControlReceiver::~RemoteControlReceiver()
{
    NowPlaying::forget(this);
}

NowPlaying::~NowPlaying() = default;

NowPlaying &NowPlaying::shared()
{
    return SharedService<NowPlaying>::get<MprisNowPlaying>();
}

void NowPlaying::setShared(std::unique_ptr<NowPlaying> nowPlaying)
{
    SharedService<NowPlaying>::set(std::move(nowPlaying));
}

void NowPlaying::forget(RemoteControlReceiver *receiver)
{
    // Does nothing when no instance is installed.
    if (auto *nowPlaying = SharedService<NowPlaying>::installed())
        nowPlaying->endReceiving(receiver);
}

void NowPlaying::beginReceiving(RemoteControlReceiver *receiver)
{
    // Erasing first means a receiver that begins again moves to the top instead of appearing
    // twice: with [A, B], beginning A gives [B, A].
    std::erase(receivers_, receiver);
    receivers_.push_back(receiver);
}

void NowPlaying::endReceiving(RemoteControlReceiver *receiver)
{
    // Checked before the erase, because receiver() reads the back. With [A, B], ending B makes A
    // current and tells it so; ending A instead leaves [B], and B is not told.
    const bool wasCurrent = this->receiver() == receiver;
    std::erase(receivers_, receiver);
    if (wasCurrent && !receivers_.empty())
        receivers_.back()->remoteControlReceivingDidResume();
}

void NowPlaying::setNowPlayingInfo(std::optional<NowPlayingInfo> info)
{
    // An equal display, or none replaced by none, calls no hook.
    if (info == info_)
        return;
    info_ = std::move(info);
    nowPlayingInfoDidChange();
}

void NowPlaying::setNamesHidden(bool hidden)
{
    if (hidden == namesHidden_)
        return;
    namesHidden_ = hidden;
    nowPlayingInfoDidChange();
}

std::optional<NowPlayingInfo> NowPlaying::shownInfo() const
{
    std::optional<NowPlayingInfo> shown = info_;
    // Hiding clears only the title and the album; artists, times and artwork stay, and the stored
    // info_ is left untouched.
    if (shown && namesHidden_) {
        shown->title.clear();
        shown->album.clear();
    }
    return shown;
}

void NowPlaying::setPlaybackState(NowPlayingState state)
{
    if (state == state_)
        return;
    state_ = state;
    playbackStateDidChange();
}

double NowPlaying::position() const
{
    if (const auto *current = receiver())
        return current->remoteControlPosition();
    return info_ ? info_->elapsed : 0;
}

void NowPlaying::deliver(RemoteControlEvent event)
{
    auto *current = receiver();
    if (!current)
        return;
    // Example: while the receiver plays, the toggle arrives as Pause; otherwise it arrives as
    // Play.
    if (event == RemoteControlEvent::TogglePlayPause)
        event = current->remoteControlIsPlaying() ? RemoteControlEvent::Pause : RemoteControlEvent::Play;
    else if (event == RemoteControlEvent::Stop)
        event = RemoteControlEvent::Pause;
    current->remoteControlReceivedWithEvent(event);
}
