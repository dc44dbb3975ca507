#pragma once

#include "platform/core/Scheduler.h"
#include "platform/media/AudioPlayer.h"
#include "platform/services/NowPlaying.h"
#include "store/RecordItem.h"

#include <QObject>
#include <memory>
#include <string>
#include <vector>

// The preview player of one recording, without its widgets: it plays the file from the start at
// its first appearance (the session set to play-and-record on the speaker), keeps the elapsed and
// remaining times and the slider's value, skips by the skip step, changes the step, takes the
// desktop's remote commands and fills the now-playing display while it exists. When it goes it
// gives the remote commands and the audio session back. Main thread.
class PeekSession : public RemoteControlReceiver {
public:
    // What the view renders.
    class Delegate {
    public:
        virtual ~Delegate() = default;
        // Playing or paused changed: show the pause or the play button.
        virtual void peekPlayingDidChange(bool playing) { (void)playing; }
        // Play was asked and nothing can be heard: say why (the player stays paused).
        virtual void peekCannotPlay(const std::string &reason) { (void)reason; }
        // The position moved (not while the user holds the slider).
        virtual void peekPositionDidChange(double current, double duration) { (void)current, (void)duration; }
        // A block of the first channel has been heard (samples from -1 to 1).
        virtual void peekDidPlayBlock(const std::vector<float> &samples) { (void)samples; }
        // The skip step changed.
        virtual void peekStepDidChange(int step) { (void)step; }
    };

    // One of the preview's actions: its index for the list's menu dispatcher and its title key.
    struct Action {
        int index;
        std::string titleKey;
        bool destructive;
        bool operator==(const Action &) const = default;
    };

    // The share tag the list sets from the file size and the watch: 2, 20, 70 or 7.
    static int tagFor(uint64_t fileSize, bool watchReachable);

    PeekSession(RecordItem::Ptr item, std::string path, int tag, Delegate &delegate,
                Scheduler &scheduler = Scheduler::mainLoop());
    ~PeekSession() override;

    // The first appearance: opens the file and plays it; false (controls inert) when it does not open.
    bool start();
    bool hasPlayer() const { return player_ != nullptr; }

    bool isFullScreen() const { return isFullScreen_; }
    void showControl() { isFullScreen_ = true; }

    void playAction();
    void pauseAction();
    bool isPlaying() const { return player_ && player_->isPlaying(); }
    void minusSecAction();
    void plusSecAction();
    double duration() const { return player_ ? player_->duration() : 0; }
    double currentTime() const { return player_ ? player_->currentTime() : 0; }

    // The position slider: held, moved, let go at a value in seconds.
    void playSliderDown();
    void playSliderUp(double value);
    bool isPlayControl() const { return isPlayControl_; }

    // The skip step ("StepSeconds"), and its change by one on a skip button: up wraps from 20 to 1,
    // down from 1 to 20.
    int stepSeconds() const;
    void setStepSeconds(int seconds);
    void stepPopoverValueChange(bool plus);

    int tag() const { return tag_; }
    const RecordItem::Ptr item() const { return item_.lock(); }
    // The preview's actions for the tag, in order: the file menu of the tag without "More".
    std::vector<Action> previewActionItems() const;

    // The now-playing display's contents.
    NowPlayingInfo nowPlayingInfo() const;

    void remoteControlReceivedWithEvent(RemoteControlEvent event) override;
    bool remoteControlIsPlaying() const override { return isPlaying(); }
    double remoteControlPosition() const override { return currentTime(); }

private:
    class PlayerEvents;
    void updatePosition();
    void configNowPlayingInfoCenter();
    void changeProgress();

    std::weak_ptr<RecordItem> item_;
    std::string path_;
    int tag_;
    Delegate &delegate_;
    Scheduler &scheduler_;
    Scheduler::Id positionTimer_ = 0;
    std::unique_ptr<AudioPlayer> player_;
    std::shared_ptr<PlayerEvents> events_;
    QObject lifetime_; // played blocks posted to the main thread die with the session
    bool started_ = false;
    bool isFullScreen_ = false;
    bool isPlayControl_ = false;
};
