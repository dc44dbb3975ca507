#include "platform/services/NowPlaying.h"

#include "platform/services/MprisNowPlaying.h"

#include <QCoreApplication>

namespace {
std::unique_ptr<NowPlaying> &instance()
{
    static std::unique_ptr<NowPlaying> nowPlaying;
    return nowPlaying;
}

// The media player's bus objects go with the application, while Qt's D-Bus thread still runs:
// unregistered after it, at the end of the process, the main thread waited forever for that
// thread (or crashed). Called once an instance is installed, so the routine comes after the
// bus's own and runs before it.
void releaseWithTheApplication()
{
    static const bool registered = [] {
        qAddPostRoutine([] { instance().reset(); });
        return true;
    }();
    (void)registered;
}
} // namespace

RemoteControlReceiver::~RemoteControlReceiver()
{
    NowPlaying::forget(this);
}

NowPlaying::~NowPlaying() = default;

NowPlaying &NowPlaying::shared()
{
    auto &nowPlaying = instance();
    if (!nowPlaying) {
        nowPlaying = std::make_unique<MprisNowPlaying>();
        releaseWithTheApplication();
    }
    return *nowPlaying;
}

void NowPlaying::setShared(std::unique_ptr<NowPlaying> nowPlaying)
{
    instance() = std::move(nowPlaying);
    if (instance())
        releaseWithTheApplication();
}

void NowPlaying::forget(RemoteControlReceiver *receiver)
{
    if (instance())
        instance()->endReceiving(receiver);
}

void NowPlaying::beginReceiving(RemoteControlReceiver *receiver)
{
    std::erase(receivers_, receiver);
    receivers_.push_back(receiver);
}

void NowPlaying::endReceiving(RemoteControlReceiver *receiver)
{
    const bool wasCurrent = this->receiver() == receiver;
    std::erase(receivers_, receiver);
    if (wasCurrent && !receivers_.empty())
        receivers_.back()->remoteControlReceivingDidResume();
}

void NowPlaying::setNowPlayingInfo(std::optional<NowPlayingInfo> info)
{
    if (info == info_)
        return;
    info_ = std::move(info);
    nowPlayingInfoDidChange();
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
    if (auto *current = receiver())
        current->remoteControlReceivedWithEvent(event);
}
