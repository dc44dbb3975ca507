#include "record/RecordSession.h"

#include "common/AudioFormats.h"
#include "common/Helper.h"
#include "engine/FormatCodecs.h"
#include "pages/FileListPage.h"
#include "pages/Navigator.h"
#include "platform/audio/AudioInputQueue.h"
#include "platform/core/FileOps.h"
#include "platform/core/LocalizedStrings.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Paths.h"
#include "platform/core/SettingsKeys.h"
#include "platform/core/UserDefaults.h"
#include "platform/media/ExactDuration.h"
#include "store/RecordManager.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr double buttonDelay = 0.1;

// The format whose localized name the screen stored; anything else records MP3.
Recorder::Pointer<Recorder> recorderForFormat(const std::string &name)
{
    for (const AudioFormat &format : AudioFormats::all())
        if (!format.name.empty() && name == localized(std::string(format.name)))
            return FormatCodecs::recorder(format);
    return FormatCodecs::recorder(AudioFormats::get(AudioFormat::Id::MP3));
}

const char *failureAlert(RecorderFailure failure, bool kept)
{
    if (failure == RecorderFailure::DiskFull)
        return kept ? "RecordingStoppedDiskFull" : "RecordingEmptyDiskFull";
    return kept ? "RecordingStoppedInputLost" : "RecordingEmptyInputLost";
}

} // namespace

// Forwards the recorder's reports to the session; the session owns it, so a recorder never
// reaches a session that has gone.
class RecordSession::RecorderEvents : public RecorderDelegate {
public:
    explicit RecorderEvents(RecordSession *session) : session_(session) {}
    void recorderNeedFinishRecording(Recorder *recorder) override { session_->recorderNeedFinishRecording(recorder); }
    void recorderDidFailToStart(Recorder *recorder, const std::string &error) override
    {
        session_->recorderDidFailToStart(recorder, error);
    }
    void recorderDidStopWithFailure(Recorder *recorder, RecorderFailure failure, const std::string &error) override
    {
        session_->recorderDidStopWithFailure(recorder, failure, error);
    }

private:
    RecordSession *session_;
};

RecordSession::RecordSession(Navigator &navigator, Delegate &delegate, Scheduler &scheduler)
    : navigator_(navigator), delegate_(delegate), scheduler_(scheduler),
      recorderEvents_(std::make_shared<RecorderEvents>(this))
{
    // A new screen starts with its gain mode off, so the gain it applies is 1.0 as well.
    Recorder::setInputGain(1.0f);
    // The first recording's start then waits for no connection to the sound server.
    AudioInputQueue::prepareDevice();
    // However the app ends, a recording under way ends as a stop does: its file is finished
    // and registered as a new, unread recording.
    NotificationCenter::shared().addObserver(NotificationCenter::WillTerminate, this, [this] {
        if (recorder_)
            finishRecorder();
    });
}

RecordSession::~RecordSession()
{
    cancelTimers();
    recorder_.reset();
}

void RecordSession::setState(State state)
{
    const State from = std::exchange(state_, state);
    if (from != state)
        delegate_.stateDidChange(from, state);
}

// Requests.

void RecordSession::recordOrPause()
{
    resetLevels();
    switch (state_) {
    case State::Idle:
        setState(State::Preparing);
        delegate_.requestPermission();
        break;
    case State::Recording:
        delegate_.pauseSource();
        pause();
        break;
    case State::Paused:
        resume();
        break;
    default:
        // A start or a stop under way finishes first; the request is dropped.
        break;
    }
}

void RecordSession::listOrStop()
{
    resetLevels();
    if (state_ == State::Idle || state_ == State::Preparing)
        delegate_.showList();
    else
        stop();
}

void RecordSession::stop()
{
    // Without a recorder (a start still under way) or with a stop already running, there is
    // nothing to stop. A mix source stops with the recording, whether or not it still plays.
    if (!recorder_ || state_ == State::Stopping)
        return;
    setState(State::Stopping);
    startLevelTimer();
    delegate_.releaseSource();
    if (isWatchRecord_)
        finishStop();
    else
        after(buttonDelay, &RecordSession::finishStop);
}

// Watch requests. The flag belongs to the one request that set it.

void RecordSession::recordW()
{
    if (isBusy())
        return;
    isWatchRecord_ = true;
    recordOrPause();
    if (state_ != State::Preparing)
        isWatchRecord_ = false;
}

void RecordSession::stopW()
{
    if (isBusy())
        return;
    isWatchRecord_ = true;
    listOrStop();
    if (state_ != State::Stopping)
        isWatchRecord_ = false;
}

bool RecordSession::isBusy() const
{
    return state_ == State::Preparing || state_ == State::Starting || state_ == State::Stopping;
}

// Starting.

void RecordSession::permissionAnswered(bool granted)
{
    if (state_ != State::Preparing)
        return;
    if (!granted) {
        isWatchRecord_ = false;
        setState(State::Idle);
        delegate_.showAlert("EnableMicrophoneAccess");
        return;
    }
    navigator_.fileListPage().stopPlay();
    navigator_.fileListPage().reloadFiles();
    navigator_.setRootInteractionEnabled(true);
    if (isWatchRecord_)
        commitStart();
    else if (options_.mix)
        delegate_.chooseMixSource();
    else if (options_.timing)
        delegate_.chooseTimeWindow();
    else
        commitStart();
}

void RecordSession::mixSourceChosen()
{
    if (state_ == State::Preparing)
        commitStart();
}

void RecordSession::timeWindowChosen(double begin, double end)
{
    if (state_ != State::Preparing)
        return;
    windowBegin_ = begin;
    windowEnd_ = end;
    commitStart();
}

void RecordSession::startCancelled()
{
    // The modes stay as they are.
    if (state_ == State::Preparing)
        setState(State::Idle);
}

void RecordSession::enterRecordLook()
{
    navigator_.fileListPage().stopPlay();
    navigator_.fileListPage().setUserInteractionEnabled(false);
    count_ = -1;
    setState(State::Starting);
}

void RecordSession::commitStart()
{
    if (recorder_)
        return;
    enterRecordLook();
    if (isWatchRecord_)
        makeRecorder();
    else
        after(buttonDelay, &RecordSession::makeRecorder);
}

void RecordSession::makeRecorder()
{
    if (recorder_)
        return;
    recorder_ = recorderForFormat(format());
    recorder_->setDelegate(recorderEvents_);
    const bool plain = isWatchRecord_;
    recorder_->setIsApp(options_.app && !plain);
    recorder_->setIsMix(options_.mix && !plain);
    recorder_->setIsSmart(options_.smart && !plain);
    recorder_->setSmartPeakPower(options_.noiseValue);
    if (options_.timing && !plain)
        recorder_->startWithBeginTime(windowBegin_, windowEnd_);
    else
        recorder_->start();
    startLevelTimer();
    isWatchRecord_ = false;
    setState(State::Recording);
}

void RecordSession::pause()
{
    recorder_->pause();
    // Nothing the timer shows changes while paused: it stops, and wakes the screen no more.
    scheduler_.cancel(std::exchange(levelTimer_, 0));
    setState(State::Paused);
}

void RecordSession::resume()
{
    enterRecordLook();
    startLevelTimer();
    after(buttonDelay, &RecordSession::record);
}

void RecordSession::record()
{
    if (!recorder_)
        return;
    delegate_.resumeSource();
    if (recorder_->interruptioned())
        recorder_->interruptionRecord();
    else
        recorder_->record();
    setState(State::Recording);
}

// Stopping.

void RecordSession::finishStop()
{
    if (!recorder_)
        return;
    finishRecorder();
    setState(State::Idle);
    navigator_.fileListPage().setUserInteractionEnabled(true);
    navigator_.fileListPage().selectNewRecording(isWatchRecord_);
    navigator_.navViewWithIndex(1);
    isWatchRecord_ = false;
}

void RecordSession::finishRecorder()
{
    recorder_->stop();
    const std::string path = recorder_->audioURL();
    const bool captured = recorder_->framesWritten() > 0;
    recorder_->setDelegate({});
    recorder_.reset();
    cancelTimers();
    // Only a file that holds audio goes to the store; one without (nothing was captured, or the
    // disk was full before the first write) is no recording, and the screen says why.
    const bool kept = captured && ExactDuration::of(path) > 0;
    if (kept)
        RecordManager::shared().addItemWithPath(Paths::lastComponent(path));
    else
        FileOps::removeRecursive(path);
    Helper::shared().clearTempFiles();
    const auto failure = std::exchange(failure_, std::nullopt);
    if (failure)
        delegate_.showAlert(failureAlert(*failure, kept));
    else if (!kept)
        delegate_.showAlert("RecordingEmpty");
}

void RecordSession::recorderNeedFinishRecording(Recorder *recorder)
{
    if (recorder != recorder_.get())
        return;
    MainThread::post(this, [this] { stop(); });
}

void RecordSession::recorderDidFailToStart(Recorder *recorder, const std::string &error)
{
    if (recorder != recorder_.get())
        return;
    Log::write("%@", {error});
    cancelTimers();
    recorder_->setDelegate({});
    recorder_.reset();
    delegate_.releaseSource();
    isWatchRecord_ = false;
    setState(State::Idle);
    navigator_.fileListPage().setUserInteractionEnabled(true);
    delegate_.showAlert("CouldNotStartRecording");
}

// A full disk or a lost input ends the recording as a stop does, keeping what was recorded; the
// alert comes once the stop knows whether anything was.
void RecordSession::recorderDidStopWithFailure(Recorder *recorder, RecorderFailure failure, const std::string &error)
{
    if (recorder != recorder_.get())
        return;
    Log::write("%@", {error});
    failure_ = failure;
    stop();
}

// The mix source's own controls pause and resume the recording.

void RecordSession::sourceStateDidChange(SourceState state)
{
    if (!recorder_ || (state_ != State::Recording && state_ != State::Paused))
        return;
    switch (state) {
    case SourceState::Playing:
        if (state_ == State::Paused)
            resume();
        break;
    case SourceState::Interrupted:
        delegate_.pauseSource();
        [[fallthrough]];
    case SourceState::Paused:
        if (state_ == State::Recording)
            pause();
        break;
    case SourceState::Stopped:
        break;
    }
}

// Modes.

void RecordSession::setOptions(const Options &options)
{
    options_ = options;
    delegate_.optionsDidChange();
}

void RecordSession::setInputGain(float gain)
{
    Recorder::setInputGain(gain);
    options_.gain = gain != 1.0f;
    delegate_.optionsDidChange();
}

void RecordSession::resetOptions()
{
    // The smart threshold stays for the next time smart mode is switched on.
    Options reset;
    reset.noiseValue = options_.noiseValue;
    options_ = reset;
    Recorder::setInputGain(1.0f);
    delegate_.optionsDidChange();
}

bool RecordSession::startWithOptions(const std::function<void(Options &)> &setUp, float gain)
{
    if (state_ != State::Idle)
        return false;
    resetOptions();
    setUp(options_);
    setInputGain(gain);
    recordOrPause();
    return true;
}

std::string RecordSession::format()
{
    const auto stored = UserDefaults::shared().stringForKey(SettingsKeys::RecordingFormat);
    if (stored) {
        for (const std::string &key : AudioFormats::sheetNames())
            if (*stored == localized(key))
                return *stored;
    }
    return localized("MP3");
}

void RecordSession::setFormat(const std::string &name)
{
    UserDefaults &defaults = UserDefaults::shared();
    defaults.setString(SettingsKeys::RecordingFormat, name);
    defaults.synchronize();
}

// Levels and timers.

void RecordSession::tick()
{
    if (!recorder_)
        return;
    const double peak = std::pow(10.0, 0.05 * recorder_->peakPower());
    lowPassResults_ = (1 - levelKeep_) * peak + levelKeep_ * lowPassResults_;
    const double average = std::pow(10.0, 0.05 * recorder_->averagePower());
    avgLowPassResult_ = (1 - levelKeep_) * average + levelKeep_ * avgLowPassResult_;
    delegate_.levelsDidChange(lowPassResults_ * 1.5, avgLowPassResult_ * 1.5, currentTime());
    if (count_ != -1 && ++count_ < blinkTicks_)
        return;
    count_ = 0;
    if (Helper::shared().deviceType() != 0)
        delegate_.blinkMicrophone();
}

void RecordSession::startLevelTimer()
{
    if (!levelTimer_)
        levelTimer_ = scheduler_.schedule(levelInterval_, true, [this] { tick(); });
}

void RecordSession::setLevelInterval(double seconds)
{
    levelInterval_ = seconds;
    levelKeep_ = std::pow(0.95, seconds / 0.01);
    blinkTicks_ = std::max(1, int(std::lround(1 / seconds)));
}

void RecordSession::resetLevels()
{
    lowPassResults_ = 0;
    avgLowPassResult_ = 0;
}

void RecordSession::after(double seconds, void (RecordSession::*step)())
{
    // One delay at a time: a later step replaces an earlier one still waiting.
    scheduler_.cancel(delay_);
    delay_ = scheduler_.schedule(seconds, false, [this, step] {
        delay_ = 0;
        (this->*step)();
    });
}

void RecordSession::cancelTimers()
{
    scheduler_.cancel(std::exchange(delay_, 0));
    scheduler_.cancel(std::exchange(levelTimer_, 0));
}
