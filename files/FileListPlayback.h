#pragma once

#include "engine/Player.h"
#include "files/FileListModel.h"
#include "platform/core/Scheduler.h"
#include "platform/services/NowPlaying.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TrimPanel;

// Inline playback of a list level's selected recording: its player, the 0.01 s position timer
// that moves the slider and the times and ends play at the trim end, the skips, the slider, the
// loop, the speed and the earpiece, and the desktop's remote commands and now-playing display.
// The level's session owns it and hands it the rows; what it shows goes to its Delegate.
//
// Playback states: stopped (no player), prepared (a player paused at the trim start, after a
// touch on a recording), playing (the timer runs), paused.
//
// Main thread only.
class FileListPlayback : public QObject, public RemoteControlReceiver {
    Q_OBJECT
public:
    class Delegate {
    public:
        virtual ~Delegate() = default;
        // The table's selection: the first row is the one that plays.
        virtual std::vector<IndexPath> indexPathsForSelectedRows() const = 0;
        virtual void reloadRow(IndexPath indexPath) = 0;
        // The search bar gives up the keyboard.
        virtual void resignSearchBar() {}
        // The position slider's range and value, and its bubble (shown with a text, or hidden).
        virtual void sliderDidChange(double minimum, double maximum, double value) = 0;
        virtual void sliderBubbleDidChange(const std::optional<std::string> &text) { (void)text; }
        // The elapsed and remaining times.
        virtual void timesDidChange(double elapsed, double remaining) = 0;
        // The recording as the list names it, and the player's reason.
        virtual void showPlayError(const std::string &name, const std::string &reason) = 0;
        virtual void playStatusDidChange() {}
    };

    // Makes the player of a recording's file (FormatCodecs::player; tests hand in a fake).
    using PlayerFactory = std::function<std::shared_ptr<Player>(const std::string &path)>;

    // The bar's speed and earpiece, shared by every level of one list screen.
    struct Choices {
        float speed = 1.0f;
        bool isHeadphone = false;
    };

    FileListPlayback(Delegate &delegate, const FileListModel &model, Scheduler &scheduler, PlayerFactory makePlayer);
    ~FileListPlayback() override;

    void setTrimViewController(TrimPanel *trim) { trimViewController_ = trim; }
    TrimPanel *trimViewController() const { return trimViewController_; }
    // The preview's controller while the preview of a row is open: the level counts as playing.
    void setPreviewController(QObject *controller) { currentPlayViewController_ = controller; }

    // A new player for the recording, at the trim start; it plays at once when play is true.
    void playWithPath(const RecordItem::Ptr &item, bool play = true);
    void startPlay();
    // Pauses; resetIcon false leaves the row's pause icon (the slider is held).
    void pausePlay(bool resetIcon = true);
    void resetPlaying();
    void stopPlay(IndexPath indexPath);
    void stopPlay();
    void playDidEnd();
    void minusSec(double seconds);
    void plusSec(double seconds);
    // Moves the player to the position (the trim handles' preview) and shows it.
    void seekTo(double seconds);
    void playSliderDown(double value);
    void playSliderChanged(double value);
    void playSliderUp(double value);
    // The row's play icon goes back to play.
    void putBackIcon(IndexPath indexPath);

    Player *currentPlayer() const { return soundPlay_.get(); }
    bool isPlaying() const;
    bool paused() const;
    bool loop() const { return loop_; }
    void setLoop(bool loop) { loop_ = loop; }
    bool isPlayTimerRunning() const { return playTimer_ != 0; }
    float speed() const { return choices_->speed; }
    void setSpeed(float speed);
    bool isHeadphone() const { return choices_->isHeadphone; }
    void setIsHeadphone(bool isHeadphone);
    // This level plays with the speed and earpiece of the other one, and changes them for both.
    void shareChoices(const FileListPlayback &other) { choices_ = other.choices_; }
    static int stepSeconds();

    void remoteControlReceivedWithEvent(RemoteControlEvent event) override;
    bool remoteControlIsPlaying() const override;
    double remoteControlPosition() const override;
    void remoteControlReceivingDidResume() override;

private:
    class PlayerRelay;

    IndexPath selectedRow() const;
    RecordItem::Ptr selectedItem() const;
    void setPlayLocation();
    void processReadWithIndexPath(IndexPath indexPath);
    void updateCellDuration();
    void skip(const std::function<double(double current, double duration)> &position);
    double trimStart() const;
    double trimEnd() const;
    void setSliderRange(double minimum, double maximum);
    void setSliderValue(double seconds);
    void showTimes(double elapsed, double remaining);
    bool playerStarted();
    void checkHeadphone();
    void deactivateSession();
    bool isRemoteControlReceiver() const;
    void showPlaybackState(NowPlayingState state);
    void endReceivingRemoteControl();
    void reportSeek();
    void configNowPlayingInfoCenter();
    void changeProgress();

    Delegate &delegate_;
    const FileListModel &model_;
    Scheduler &scheduler_;
    PlayerFactory makePlayer_;
    std::shared_ptr<Choices> choices_ = std::make_shared<Choices>();

    std::shared_ptr<Player> soundPlay_;
    std::shared_ptr<PlayerRelay> relay_;
    uint64_t playerGeneration_ = 0;
    bool receivesRemoteControl_ = false;
    Scheduler::Id playTimer_ = 0;
    bool isPlayControl_ = false;
    bool loop_ = false;
    // The slider as last written: its value is the position of the previous tick.
    double sliderMinimum_ = 0;
    double sliderMaximum_ = 1;
    double sliderValue_ = 0;
    TrimPanel *trimViewController_ = nullptr;
    QPointer<QObject> currentPlayViewController_;
};
