#pragma once

#include "engine/Recorder.h"
#include "engine/RecorderDelegate.h"
#include "platform/core/Scheduler.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class Navigator;

// The record screen's flow without its widgets: the recording's state, the modes it starts with,
// the recorder, the 0.1 s delays of the buttons and the 0.01 s level timer. The screen's view
// feeds it the user's requests and the answers of what it shows (permission, mix source, time
// window, the source player's state) and renders what it reports through its Delegate.
//
// States:
//   Idle       no recorder; the screen shows Record and List.
//   Preparing  a start waits for the microphone permission, the mix source or the time window;
//              the screen still looks idle.
//   Starting   the start is committed: the screen shows Pause and Stop, untouchable, for the
//              0.1 s before the recorder runs (none for the watch); also when resuming.
//   Recording  the recorder records; levels and time tick.
//   Paused     the recorder exists and is paused.
//   Stopping   the 0.1 s before the recorder is stopped and the file handed to the store (none
//              for the watch).
// A request that arrives while Preparing, Starting or Stopping is dropped, so two requests never
// make two recorders nor finish one twice.
//
// Main thread only.
class RecordSession : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Preparing, Starting, Recording, Paused, Stopping };

    // The modes a recording starts with. app, mix and timing exclude each other.
    struct Options {
        bool app = false;    // with another app's audio playing on
        bool mix = false;    // mixed with a chosen file that plays meanwhile
        bool timing = false; // inside a chosen time window
        bool smart = false;  // only while the level is above noiseValue
        float noiseValue = 0.06f;
        bool gain = false; // the input gain (Recorder::inputGain) boosted
        bool operator==(const Options &) const = default;
    };

    // What the session asks of its view. Requests are answered by calling the session back.
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void stateDidChange(State from, State to) = 0;
        virtual void optionsDidChange() {}
        // Answer with permissionAnswered().
        virtual void requestPermission() = 0;
        // Answer with mixSourceChosen() (once the source plays) or startCancelled().
        virtual void chooseMixSource() = 0;
        // Answer with timeWindowChosen() or startCancelled().
        virtual void chooseTimeWindow() = 0;
        virtual void showAlert(const std::string &messageKey) = 0;
        // The List button while nothing records: page to the list.
        virtual void showList() = 0;
        // The smoothed levels (0 to 1.5) and the recording time, on every tick while recording.
        virtual void levelsDidChange(double peak, double average, double time) = 0;
        // The microphone's blink: once at the first tick, then every second.
        virtual void blinkMicrophone() {}
        // The mix source player: play it unless it plays, pause it, let it go.
        virtual void resumeSource() {}
        virtual void pauseSource() {}
        virtual void releaseSource() {}
    };

    RecordSession(Navigator &navigator, Delegate &delegate, Scheduler &scheduler = Scheduler::mainLoop());
    ~RecordSession() override;

    // The level timer's interval, 0.01 s unless set (for the recordings that start after). The
    // smoothing and the blink follow time, not ticks: a tick of any length smooths as that many
    // hundredths would, and the microphone blinks every second.
    void setLevelInterval(double seconds);

    State state() const { return state_; }
    const Options &options() const { return options_; }
    Recorder *recorder() const { return recorder_.get(); }
    // A recorder exists, recording or paused.
    bool isRecording() const { return recorder_ != nullptr; }
    // The recorder is not recording (also when there is none).
    bool pasued() const { return !recorder_ || !recorder_->recording(); }
    double currentTime() const { return recorder_ ? recorder_->currentTime() : 0; }

    // Requests.
    // The Record/Pause button: start, pause or resume.
    void recordOrPause();
    // The List/Stop button: stops the recording once the start is committed; before that it
    // asks the view to show the list.
    void listOrStop();
    // Stops the recording, if a recorder exists and no stop runs yet.
    void stop();
    // The watch's record and stop: no delays, plain recording.
    void recordW();
    void stopW();
    // The quick actions: unless Idle nothing happens (false); else every mode is reset, setUp
    // sets the action's own, the input gain is set and the start begins.
    bool startWithOptions(const std::function<void(Options &)> &setUp, float gain = 1.0f);

    // Answers.
    void permissionAnswered(bool granted);
    void mixSourceChosen();
    void timeWindowChosen(double begin, double end);
    // The mix source or the time window was not chosen: back to Idle, the modes kept.
    void startCancelled();
    // The mix source player's own controls and its end.
    enum class SourceState { Playing, Paused, Interrupted, Stopped };
    void sourceStateDidChange(SourceState state);
    void sourceDidFinish() { stop(); }

    // Modes, while Idle. Exclusive modes switch the others off.
    void setOptions(const Options &options);
    void setInputGain(float gain);
    // Every mode off, the gain back to 1.0.
    void resetOptions();
    // Clears the level smoothing.
    void resetLevels();

    // The stored format's shown name ("RecordingFormat"), MP3 when unset or unknown.
    static std::string format();
    static void setFormat(const std::string &name);

private:
    class RecorderEvents;

    void setState(State state);
    bool isBusy() const;
    void enterRecordLook();
    void commitStart();
    void makeRecorder();
    void pause();
    void resume();
    void record();
    void finishStop();
    // Stops the recorder, registers its file as a new recording and lets it go.
    void finishRecorder();
    void recorderNeedFinishRecording(Recorder *recorder);
    void recorderDidFailToStart(Recorder *recorder, const std::string &error);
    void recorderDidStopWithFailure(Recorder *recorder, RecorderFailure failure, const std::string &error);
    void tick();
    // The level timer, running from the start to the end of a recording except while paused.
    void startLevelTimer();
    void after(double seconds, void (RecordSession::*step)());
    void cancelTimers();

    Navigator &navigator_;
    Delegate &delegate_;
    Scheduler &scheduler_;
    std::shared_ptr<RecorderEvents> recorderEvents_;
    Recorder::Pointer<Recorder> recorder_;
    State state_ = State::Idle;
    Options options_;
    bool isWatchRecord_ = false;
    std::optional<RecorderFailure> failure_; // what stopped the recording, reported at its end
    double windowBegin_ = 0;
    double windowEnd_ = 0;
    Scheduler::Id delay_ = 0;
    Scheduler::Id levelTimer_ = 0;
    double levelInterval_ = 0.01;
    // What each tick keeps of the smoothed levels, and the ticks between two blinks.
    double levelKeep_ = 0.95;
    int blinkTicks_ = 100;
    int count_ = -1;
    double lowPassResults_ = 0;
    double avgLowPassResult_ = 0;
};
