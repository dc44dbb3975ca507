/*
 * Records audio input to a file. init() registers app lifecycle observers, builds the input queue
 * and picks a dated file name. start() or startWithBeginTime() prepares the audio session and
 * starts the capture; the queue holds what it captures until the output file and its journal are
 * open. Delivered buffers, and early parts of the buffer being filled, are written only inside the
 * time window, the smart silence rules and the background limit. Failures and the end of the
 * window are posted to the main thread for the delegate. stop() closes the encoder and repairs an
 * unfinished output from its journal.
 */
#include "engine/Recorder.h"

#include "common/AudioFormats.h"
#include "common/Helper.h"
#include "platform/audio/SystemSound.h"
#include "platform/core/FileOps.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/Paths.h"
#include "platform/media/RecordingRepair.h"

#include <QDateTime>
#include <cerrno>
#include <mutex>
#include <utility>
#include <fcntl.h>
#include <unistd.h>

namespace {
// Class-wide gain values (main thread): the session's own gain, read once, and the multiplier.
float baseInputGain = -1.0f;
float inputGainMultiplier = 1.0f;

// In seconds on the now() clock: eight hours in the background stop all writing.
constexpr double backgroundLimit = 8 * 60 * 60;
constexpr int startTone = 1113;
constexpr int stopTone = 1114;
// Seconds between the start tone and the capture start for isApp_ recordings.
constexpr double appStartDelay = 1.0;

// Guards injectedClock. It is held while the injected clock runs, so setClock() cannot swap the
// clock mid-call.
std::mutex clockMutex;
std::function<double()> injectedClock;
} // namespace

void Recorder::Deleter::operator()(Recorder *recorder) const
{
    // The final stop needs the subclass's hooks, so it runs before destruction begins.
    recorder->onTerminate();
    delete recorder;
}

Recorder::Recorder(const AudioFormat &audioFormat)
    : audioFormat_(audioFormat)
{
}

Recorder::~Recorder()
{
    // stop() removes the interruption observer and resets it. Here it is removed only if the
    // recorder was never stopped.
    for (const auto token : observers_)
        NotificationCenter::shared().removeObserver(token);
    if (interruptionObserver_)
        AudioSession::shared().removeInterruptionObserver(*interruptionObserver_);
}

void Recorder::init()
{
    auto &center = NotificationCenter::shared();
    observers_ = {
        center.addObserver(NotificationCenter::DidEnterBackground, this, [this] { onBackground(); }),
        center.addObserver(NotificationCenter::WillResignActive, this, [this] { onBackground(); }),
        center.addObserver(NotificationCenter::DidBecomeActive, this, [this] { onForeground(); }),
        center.addObserver(NotificationCenter::WillTerminate, this, [this] { onTerminate(); }),
    };
    dataFormat_ = {};
    subDataFormat(dataFormat_);
    // Set before the queue is built, because the queue takes it as its buffer length.
    frameSize_ = 88200;
    queue_ = std::make_unique<AudioInputQueue>(int(dataFormat_.sampleRate), frameSize_,
                                               [this](const AudioInputBuffer &buffer) {
                                                   if (buffer.frames > 0)
                                                       processAudioBuffer(buffer);
                                               });
    queue_->setEarlyHandler([this](const AudioInputBuffer &buffer) { processEarlyPart(buffer); });
    queue_->setLostHandler([this](const std::string &reason) {
        fail(RecorderFailure::InputLost, "The recording input was lost: " + reason);
    });
    const Helper &helper = Helper::shared();
    // The file name is the date of now() plus the format's extension, made valid for a file name.
    // reserveOutputFile() may later add a "~n" suffix.
    const std::string name = Log::format("%@.%@", {helper.fileNameDate(now()), format()});
    audioURL_ = Paths::join(Paths::documents(), helper.validFileName(name));
}

void Recorder::setClock(std::function<double()> clock)
{
    std::lock_guard lock(clockMutex);
    injectedClock = std::move(clock);
}

// An injected clock takes precedence. Otherwise wall time is returned in seconds, for example 1500
// ms gives 1.5.
double Recorder::now()
{
    {
        std::lock_guard lock(clockMutex);
        if (injectedClock)
            return injectedClock();
    }
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// Session set-up, at every start and resume.
void Recorder::recordParams()
{
    AudioSession &session = AudioSession::shared();
    std::string error;
    // The last listed input becomes the preferred one. A failure is only logged.
    if (Helper::shared().osVersion() >= 7.0) {
        const auto inputs = session.availableInputs();
        if (!inputs.empty() && !session.setPreferredInput(inputs.back().name, &error))
            Log::write("%@", {error});
    }
    // isApp_ and isMix_ both play and record through the speaker and differ only in the flag
    // passed to setCategory. isApp_ wins when both are set.
    if (isApp_) {
        session.setCategory(AudioSession::Category::PlayAndRecord, true);
        session.overrideOutputToSpeaker(true);
    } else if (isMix_) {
        session.setCategory(AudioSession::Category::PlayAndRecord, false);
        session.overrideOutputToSpeaker(true);
    } else {
        session.setCategory(AudioSession::Category::Record, false);
    }
    session.setActive(true);
}

void Recorder::prepareStart()
{
    isStoped_ = false;
    lastTime_ = 0;
    recordingTime_ = 0;
    recordParams();
    AudioSession &session = AudioSession::shared();
    // Added once and kept across pause and resume; stop() removes it.
    if (!interruptionObserver_)
        interruptionObserver_ = session.addInterruptionObserver(this, [this](AudioSession::Interruption type, bool resume) {
            if (type == AudioSession::Interruption::Began)
                beginInterruption();
            else
                endInterruptionWithFlags(resume);
        });
    queue_->setMeteringEnabled(enableMetering_);
    // The session's own gain is read only the first time. Each start then sets base × multiplier,
    // for example 0.6 × 0.5 = 0.3.
    if (baseInputGain < 0)
        baseInputGain = session.inputGain();
    std::string error;
    if (!session.setInputGain(baseInputGain * inputGainMultiplier, &error))
        Log::write("%@", {error});
}

void Recorder::start()
{
    // isStoped_ is permanent, so a stopped recorder ignores start and record.
    if (isRecording_ || isStoped_)
        return;
    didEnd_ = false;
    didPause_ = false;
    prepareStart();
    // Set before the delayed capture so that a pause() during the wait sees a recording and
    // cancels the delay.
    isRecording_ = true;
    if (isApp_) {
        SystemSound::play(startTone);
        waitingToCapture_ = true;
        startDelay_.schedule(appStartDelay, false, [this] {
            waitingToCapture_ = false;
            realStart();
        });
    } else {
        realStart();
    }
}

// Capture start: starts the queue, then opens the output; a failure leaves nothing behind.
bool Recorder::realStart()
{
    // With time_ 0 and duration 0, every buffer is written and end() is never posted.
    return startCapture(false, 0, 0);
}

// The queue starts first and holds what it captures until the output is open: opening a file
// and its journal waits on the disk, which a busy machine stretches to a large part of a second,
// and the recording must not miss that time.
bool Recorder::startCapture(bool timing, double begin, double duration)
{
    recPtr_ = 0;
    isTiming_ = timing;
    time_ = begin;
    duration_ = duration;
    queue_->holdDelivery();
    if (!startQueue("Could not start record"))
        return false;
    std::string error;
    if (!subStart(&error)) {
        queue_->stop();
        // Cleared so that startQueue treats the next attempt as a first start and reports it to
        // the delegate.
        captureStarted_ = false;
        failStart(error);
        return false;
    }
    // Tells stop() that there is an encoder to close and an output to repair.
    outputOpen_ = true;
    queue_->releaseDelivery();
    return true;
}

bool Recorder::startQueue(const char *failureLine)
{
    std::string error;
    if (queue_->start(&error)) {
        captureStarted_ = true;
        isRecording_ = true;
        return true;
    }
    Log::write(failureLine);
    // A first start reports to the delegate. A failed resume only records and logs the error.
    if (!captureStarted_) {
        failStart(error);
        return false;
    }
    // A resume that fails leaves the recording paused; its file stays as it is.
    isRecording_ = false;
    error_ = error;
    Log::write("%@", {error});
    return false;
}

void Recorder::failStart(const std::string &error)
{
    isRecording_ = false;
    error_ = error;
    Log::write("%@", {error});
    MainThread::post(this, [this, error] {
        if (const auto delegate = delegate_.lock())
            delegate->recorderDidFailToStart(this, error);
    });
}

void Recorder::startWithBeginTime(double begin, double end)
{
    if (isRecording_ || isStoped_)
        return;
    didEnd_ = false;
    didPause_ = false;
    prepareStart();
    // The absolute begin becomes an offset on the buffers' time scale. Example: begin = now + 5,
    // end = now + 65 gives time_ 5 and duration_ 60, so buffers ending before 5 s are skipped and
    // end() is posted once 60 s past that.
    startCapture(true, begin - now(), end - begin);
}

void Recorder::pause()
{
    if (!isRecording_)
        return;
    if (waitingToCapture_) {
        // The delayed capture start is cancelled; record() starts the capture instead.
        startDelay_.invalidate();
        waitingToCapture_ = false;
    } else {
        // Whatever was captured before the pause reaches the file, so a crash while paused
        // keeps it.
        queue_->pause();
        if (encoder_ && !encoder_->flush())
            reportWriteFailure(encoder_->error());
    }
    isRecording_ = false;
}

void Recorder::record()
{
    if (isRecording_ || isStoped_)
        return;
    didEnd_ = false;
    didPause_ = false;
    recordParams();
    // captureStarted_ is still false because the delayed start was cancelled.
    if (!captureStarted_) {
        // Paused during the wait of an isApp start: the capture starts now.
        isRecording_ = true;
        realStart();
        return;
    }
    startQueue("Could not continue record");
}

void Recorder::interruptionRecord()
{
    isInterruptioned_ = false;
    record();
}

void Recorder::stop()
{
    if (isStoped_)
        return;
    // Set first, so a repeated call and the task posted by fail() do nothing.
    isStoped_ = true;
    startDelay_.invalidate();
    waitingToCapture_ = false;
    // Synchronous: the last partial buffer is written before this returns.
    queue_->stop();
    if (interruptionObserver_) {
        AudioSession::shared().removeInterruptionObserver(*interruptionObserver_);
        interruptionObserver_.reset();
    }
    // The encoder is closed before the repair, so the repair sees the file as the writer left it.
    if (outputOpen_) {
        subStop();
        outputOpen_ = false;
        repairUnfinishedOutput();
    }
    isRecording_ = false;
    if (isApp_)
        SystemSound::play(stopTone);
    // Run for every mode, which undoes the speaker override of recordParams().
    AudioSession::shared().overrideOutputToSpeaker(false);
    AudioSession::shared().setActive(false);
}

bool Recorder::pastBackgroundLimit() const
{
    return inBackground_ && now() - backgroundTime_ >= backgroundLimit;
}

// The first part of the buffer being filled, written now as the whole buffer would be once full.
void Recorder::processEarlyPart(const AudioInputBuffer &buffer)
{
    // Smart mode writes only whole buffers because its choice depends on the whole buffer's peak.
    if (isSmart_ || pastBackgroundLimit())
        return;
    // Only the frames added since the last early write are written. Example: at 1000 frames,
    // frames 0–999 go out; at 1500 frames, 1000–1499. processAudioBuffer() then skips those 1500.
    if (double(buffer.endSampleTime) / subSamplingRate() >= time_) {
        writeFrom(buffer, writtenEarly_);
        writtenEarly_ = buffer.frames;
    }
}

void Recorder::writeFrom(const AudioInputBuffer &buffer, size_t first)
{
    // Nothing is left when every frame was written early.
    if (first >= buffer.frames)
        return;
    AudioInputBuffer rest = buffer;
    rest.samples += first;
    rest.frames -= first;
    subWriteAudioBuffer(rest);
}

void Recorder::processAudioBuffer(const AudioInputBuffer &buffer)
{
    // Reset for the next buffer on every path, including the early return.
    const size_t writtenEarly = std::exchange(writtenEarly_, 0);
    if (pastBackgroundLimit()) {
        // Posted once per start or resume, because start() and record() clear didPause_.
        if (!didPause_.exchange(true))
            MainThread::post(this, [this] { beginInterruption(); });
        return;
    }
    const double current = double(buffer.endSampleTime) / subSamplingRate();
    if (!isSmart_) {
        writeWindow(buffer, current, writtenEarly);
        return;
    }
    // A loud buffer is written, cancels any pending auto-stop, and adds the time since the
    // previous buffer to recordingTime_.
    if (buffer.peak >= smartPeakPower_) {
        needStop_ = false;
        autoStopTime_ = 0;
        writeWindow(buffer, current, writtenEarly);
        recordingTime_ = float(recordingTime_ + (current - lastTime_));
    } else {
        // The first quiet buffer marks when quiet began. Quiet buffers within autoStopDelay_ of it
        // are still written: with a delay of 2 and quiet from 10.0, buffers ending up to 12.0 are
        // written. A negative autoStopTime_ blocks both steps.
        if (!needStop_ && autoStopTime_ >= 0) {
            needStop_ = true;
            autoStopTime_ = current;
        }
        if (current - autoStopTime_ <= autoStopDelay_ && autoStopTime_ >= 0) {
            writeWindow(buffer, current, writtenEarly);
            recordingTime_ = float(recordingTime_ + (current - lastTime_));
        }
    }
    // Updated for dropped buffers too, so silence that is skipped is not counted later.
    lastTime_ = float(current);
}

void Recorder::writeWindow(const AudioInputBuffer &buffer, double current, size_t writtenEarly)
{
    if (current >= time_)
        writeFrom(buffer, writtenEarly);
    // end() is posted once per start or resume, when the window passes duration_.
    if (duration_ > 0 && current - time_ >= duration_ && !didEnd_.exchange(true))
        MainThread::post(this, [this] { end(); });
}

// A writer that failed leaves its journal open: the file is made playable now; the journal
// stays for the next start when even that fails.
void Recorder::repairUnfinishedOutput()
{
    // The journal is committed, its entry is pointed at audioURL_ (the name reserveOutputFile()
    // actually took), and it is finished only on success.
    if (!journal_.isOpen())
        return;
    journal_.commit();
    RecordingJournal::Entry entry = RecordingJournal::read(journal_.path());
    entry.path = audioURL_;
    std::string error;
    if (RecordingRepair::repair(entry, &error))
        journal_.finish();
    else
        Log::write("%@", {error});
}

void Recorder::end()
{
    if (const auto delegate = delegate_.lock())
        delegate->recorderNeedFinishRecording(this);
}

std::string Recorder::format() const
{
    return std::string(audioFormat_.extension);
}

void Recorder::subDataFormat(AudioStreamDescription &description) const
{
    description = audioFormat_.streamDescription();
}

std::optional<AudioFileWriter::Type> Recorder::subFileTypeID() const
{
    return audioFormat_.fileType();
}

bool Recorder::subStart(std::string *error)
{
    const auto type = subFileTypeID();
    // With no file type the start succeeds without an encoder, and subWriteAudioBuffer() writes
    // nothing.
    if (!type)
        return true;
    auto file = std::make_unique<AudioFileWriter>();
    const auto open = [&](const std::string &path) { return file->open(path, *type, int(dataFormat_.sampleRate)); };
    if (!openEncoder(*file, open, error)) {
        Log::write("Could not create file");
        return false;
    }
    // The writer is kept only after it opened. On failure it is destroyed when this returns.
    outputFile_ = std::move(file);
    return true;
}

bool Recorder::openEncoder(AudioEncoder &encoder, const std::function<bool(const std::string &path)> &open, std::string *error)
{
    const std::string path = reserveOutputFile(error);
    if (path.empty())
        return false;
    // The journal is attached before open so the writer can log from its first byte. A file that
    // fails to open is unlinked, removing the empty file that was reserved.
    encoder.setJournal(&journal_);
    if (!open(path)) {
        if (error)
            *error = encoder.error();
        ::unlink(path.c_str());
        return false;
    }
    // Points at the writer in outputFile_, so subStop() clears it before destroying the writer.
    encoder_ = &encoder;
    return true;
}

void Recorder::subWriteAudioBuffer(const AudioInputBuffer &buffer)
{
    if (!encoder_)
        return;
    if (!encoder_->write(buffer.samples, buffer.frames))
        reportWriteFailure(encoder_->error());
    // Counts the frames handed over, even when the write failed.
    recPtr_ += int64_t(buffer.frames);
}

void Recorder::subStop()
{
    if (!encoder_)
        return;
    if (!encoder_->close() && !encoder_->error().empty())
        Log::write("Could not close file: %@", {encoder_->error()});
    encoder_ = nullptr;
    outputFile_.reset();
}

std::string Recorder::reserveOutputFile(std::string *error)
{
    const std::string directory = Paths::deletingLastComponent(audioURL_);
    FileOps::createDirectories(directory);
    const std::string stem = Paths::deletingExtension(Paths::lastComponent(audioURL_));
    const std::string extension = Paths::extension(audioURL_);
    // O_EXCL takes only a name that does not exist yet. If "rec.m4a" exists, "rec~1.m4a" is tried,
    // then "rec~2.m4a". Any error other than EEXIST ends the search with an error.
    for (int n = 0;; ++n) {
        std::string name = n == 0 ? stem : stem + "~" + std::to_string(n);
        if (!extension.empty())
            name += "." + extension;
        const std::string path = Paths::join(directory, name);
        const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            audioURL_ = path;
            return path;
        }
        if (errno != EEXIST) {
            Log::write("Could not create file");
            if (error)
                *error = "Could not create " + path + ": " + FileOps::errorText(errno);
            return {};
        }
    }
}

void Recorder::reportWriteFailure(const std::string &error)
{
    // Only the first write failure is reported.
    if (!writeFailureLogged_.exchange(true))
        fail(RecorderFailure::DiskFull, Log::format("Could not write the recording %@: %@", {audioURL_, error}));
}

// Any thread: the recording cannot go on. It pauses at once (nothing more is counted or
// written) and the delegate is told, once, so it stops the recording and keeps the file.
void Recorder::fail(RecorderFailure failure, const std::string &error)
{
    // Only the first failure is acted on. The posted task skips a recorder stopped by then.
    if (failed_.exchange(true))
        return;
    MainThread::post(this, [this, failure, error] {
        if (isStoped_)
            return;
        pause();
        if (const auto delegate = delegate_.lock())
            delegate->recorderDidStopWithFailure(this, failure, error);
    });
}

float Recorder::realCurrentTime() const
{
    return float(double(queue_->currentSampleTime()) / subSamplingRate());
}

float Recorder::currentTime() const
{
    const float current = realCurrentTime();
    // After time_, smart mode reports only the counted time. Otherwise the time since time_ is
    // reported, which is negative before the window opens.
    if (isSmart_ && current > time_)
        return recordingTime_;
    return float(current - time_);
}

float Recorder::innerPeakPower() const
{
    // -120 is the level reported while metering is off.
    return enableMetering_ ? queue_->levels().peak : -120.0f;
}

float Recorder::averagePower() const
{
    // Below the smart threshold the meters read as silence.
    if (isSmart_ && innerPeakPower() < smartPeakPower_)
        return -120.0f;
    return queue_->levels().averagePower;
}

float Recorder::peakPower() const
{
    if (isSmart_ && innerPeakPower() < smartPeakPower_)
        return -120.0f;
    return queue_->levels().peakPower;
}

float Recorder::inputGain()
{
    // The class-wide multiplier takes effect at the next start.
    return inputGainMultiplier;
}

void Recorder::setInputGain(float gain)
{
    inputGainMultiplier = gain;
}

void Recorder::resetInputGain()
{
    // The session's gain is read again at the next start.
    baseInputGain = -1.0f;
    inputGainMultiplier = 1.0f;
}

void Recorder::beginInterruption()
{
    pause();
    isInterruptioned_ = true;
}

void Recorder::endInterruptionWithFlags(bool)
{
    // The recording resumes when the app becomes active again, or from the record screen.
}

void Recorder::onBackground()
{
    backgroundTime_ = now();
    inBackground_ = true;
}

void Recorder::onForeground()
{
    inBackground_ = false;
    backgroundTime_ = now();
    // Resumes only a recording that an interruption or the background limit paused.
    if (isInterruptioned_)
        interruptionRecord();
}

void Recorder::onTerminate()
{
    stop();
}
