#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The remote-control events a desktop sends to the app's player: media keys, headset buttons,
// sound panels. The values are those the app's players switch on; the toggle and stop reach a
// receiver as Play or Pause (see NowPlaying::deliver).
enum class RemoteControlEvent {
    Play = 100,
    Pause = 101,
    Stop = 102,
    TogglePlayPause = 103,
    NextTrack = 104,
    PreviousTrack = 105,
};

// What receives the remote-control events: the list that plays, or the preview player while it
// is open. A receiver that goes away stops receiving by itself. Main thread.
class RemoteControlReceiver {
public:
    virtual ~RemoteControlReceiver();
    virtual void remoteControlReceivedWithEvent(RemoteControlEvent event) = 0;
    // Whether what it holds is playing right now; the play-or-pause toggle asks.
    virtual bool remoteControlIsPlaying() const = 0;
    // The position of what plays, in seconds; read whenever a client asks for it.
    virtual double remoteControlPosition() const = 0;
    // The receiver that took over from this one has ended receiving: this one receives again
    // and may show its own display.
    virtual void remoteControlReceivingDidResume() {}
};

// The now-playing display: what the desktop shows of the recording that plays.
struct NowPlayingInfo {
    std::string title;
    std::string album;
    std::vector<std::string> artists;
    double duration = 0; // seconds
    double elapsed = 0;  // seconds
    std::string artworkPath;

    bool operator==(const NowPlayingInfo &) const = default;
};

enum class NowPlayingState { Stopped, Playing, Paused };

// The desktop's now-playing display and its remote commands, with one current receiver. The
// instance in use is the MPRIS 2 one on the session bus unless another was installed (tests
// install a FakeNowPlaying). Main thread.
class NowPlaying {
public:
    virtual ~NowPlaying();

    static NowPlaying &shared();
    static void setShared(std::unique_ptr<NowPlaying> nowPlaying);

    // Makes the receiver the one that remote-control events reach; the previous one waits and
    // receives again when this one ends receiving (the list under the preview player).
    void beginReceiving(RemoteControlReceiver *receiver);
    // The receiver receives no more; when it was the current one, the one it took over from
    // (if that still receives) becomes current again and is told so.
    void endReceiving(RemoteControlReceiver *receiver);
    RemoteControlReceiver *receiver() const { return receivers_.empty() ? nullptr : receivers_.back(); }

    // Sets the display, or clears it with none.
    void setNowPlayingInfo(std::optional<NowPlayingInfo> info);
    const std::optional<NowPlayingInfo> &nowPlayingInfo() const { return info_; }
    // While the app is locked the desktop is shown no names: the display keeps its times and
    // artwork, with an empty title and album.
    void setNamesHidden(bool hidden);
    // The display as the desktop is shown it.
    std::optional<NowPlayingInfo> shownInfo() const;

    void setPlaybackState(NowPlayingState state);
    NowPlayingState playbackState() const { return state_; }

    // Tells the desktop that the position jumped (a skip or a seek) to the given seconds.
    virtual void seeked(double position) = 0;

    // The position the desktop shows: the receiver's, else the display's elapsed time, else 0.
    double position() const;

    // Hands an event to the current receiver; nothing happens without one. A desktop's play key
    // and a headset's button send the toggle: it becomes Pause while the receiver plays and Play
    // otherwise. Stop becomes Pause, so the recording stays where it was.
    void deliver(RemoteControlEvent event);

protected:
    // Called after each change of the display or of the state, only when something changed.
    virtual void nowPlayingInfoDidChange() = 0;
    virtual void playbackStateDidChange() = 0;

private:
    static void forget(RemoteControlReceiver *receiver);
    friend class RemoteControlReceiver;

    // The receivers in the order they began; the last one is current.
    std::vector<RemoteControlReceiver *> receivers_;
    std::optional<NowPlayingInfo> info_;
    bool namesHidden_ = false;
    NowPlayingState state_ = NowPlayingState::Stopped;
};
