#pragma once

#include "engine/RecorderDelegate.h"
#include "platform/audio/AudioInputQueue.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/AudioStreamDescription.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Timer.h"
#include "platform/media/AudioFileWriter.h"
#include "platform/media/RecordingJournal.h"

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

struct AudioFormat;

// One recording from the audio input into one file. The base owns what every format shares: the
// audio session for the recording mode, the preferred input and the input gain, the input queue
// with its three 88200-byte buffers, the level meters, the voice-activated gate (smart mode) with
// its tail, the scheduled window, the eight-hour background rule, interruptions and the app's
// lifecycle, the start and stop tones, and the name and place of the new file. A format subclass
// says what the file is made of and, where the audio-file writer does not serve, writes it itself.
//
// Threads: the control operations, the lifecycle and interruption handlers and the polling of
// currentTime() and the levels run on the main thread; the buffer handler, the gate, the window
// and all writing run on the input queue's thread. stop() waits for the queue, so no buffer is
// handled once it returns. The values both threads touch are atomics.
//
// A subclass names its row of AudioFormats when it constructs the base; the base's hooks answer
// from it. Subclass hooks, called in this order:
//   format()                 the file extension
//   subDataFormat()          fills the stream description
//   subFileTypeID()          the file type the base writes through AudioFileWriter, or none when
//                            the subclass writes its own file
//   subStart()               opens the output: the base's opens an AudioFileWriter of
//                            subFileTypeID(); a subclass with an encoder of its own opens it
//                            through openEncoder() and answers false with an error when it fails
//   subWriteAudioBuffer()    writes one buffer, or the part of one that has come early (queue
//                            thread), into the encoder opened
//   subStop()                closes the encoder; runs only after a subStart() that succeeded
//   subSamplingRate()        the rate that turns queue sample time into seconds (44100)
//
// Crash safety: the part of the buffer being filled is written every quarter of a second (except
// in smart mode, whose gate needs the whole buffer), and every writer is durable, marked by the
// recorder's journal (see RecordingJournal); a writer that could not finish its file leaves it
// to RecordingRepair.
//
// Recorders are made with create<Subclass>(), which runs init() once the object is complete
// (the hooks are virtual) and stops the recording before the object goes; a subclass keeps its
// constructor protected and befriends Recorder.
class Recorder : public QObject {
public:
    struct Deleter {
        void operator()(Recorder *recorder) const;
    };
    template <class T>
    using Pointer = std::unique_ptr<T, Deleter>;

    template <class T>
    static Pointer<T> create()
    {
        Pointer<T> recorder(new T);
        recorder->init();
        return recorder;
    }

    ~Recorder() override;

    void setDelegate(std::weak_ptr<RecorderDelegate> delegate) { delegate_ = std::move(delegate); }
    void setIsApp(bool value) { isApp_ = value; }
    void setIsMix(bool value) { isMix_ = value; }
    void setIsSmart(bool value) { isSmart_ = value; }
    void setSmartPeakPower(float value) { smartPeakPower_ = value; }
    bool isApp() const { return isApp_; }
    bool isMix() const { return isMix_; }
    bool isSmart() const { return isSmart_; }
    float smartPeakPower() const { return smartPeakPower_; }

    // Immediate recording; does nothing while recording. With isApp the start tone sounds and
    // capture begins 1.0 s later.
    void start();
    // Scheduled recording between two dates (seconds since 1970): the queue runs from now, the
    // file receives the buffers from begin on, and at end the delegate is asked to finish.
    void startWithBeginTime(double begin, double end);
    void pause();
    void record();
    void interruptionRecord();
    // The final stop, once: the last buffer is written, the file finished, the session released.
    void stop();

    bool recording() const { return isRecording_; }
    bool interruptioned() const { return isInterruptioned_; }
    // Elapsed recording time in seconds; negative before a scheduled window begins.
    float currentTime() const;
    float averagePower() const;
    float peakPower() const;
    const std::string &audioURL() const { return audioURL_; }
    // The file extension of this format ("mp3", "m4a", ...).
    virtual std::string format() const;
    // Frames handed to the output so far (the write position).
    int64_t framesWritten() const { return recPtr_; }
    // Why the last start or resume failed ("" when none did).
    const std::string &error() const { return error_; }

    // The gain multiplier for later starts, shared by all recorders (main thread).
    static float inputGain();
    static void setInputGain(float gain);
    // Back to the start of the process: the session's base gain not read yet, the multiplier 1.0.
    // For tests that run one after another in one process.
    static void resetInputGain();

    // The wall clock of every recorder, in seconds since 1970 (names, schedules, the background
    // rule); tests put in their own, an empty function restores the system clock.
    static void setClock(std::function<double()> clock);

protected:
    explicit Recorder(const AudioFormat &audioFormat);
    void init();

    virtual void subDataFormat(AudioStreamDescription &description) const;
    virtual std::optional<AudioFileWriter::Type> subFileTypeID() const;
    virtual bool subStart(std::string *error);
    virtual void subStop();
    virtual void subWriteAudioBuffer(const AudioInputBuffer &buffer);
    virtual float subSamplingRate() const { return 44100; }

    // Reserves the recording's file (see reserveOutputFile), marks it with the recording's journal
    // and opens encoder on it through open(path); the base then feeds the encoder and closes it.
    // On a failure the reserved file is removed and error says why.
    bool openEncoder(AudioEncoder &encoder, const std::function<bool(const std::string &path)> &open, std::string *error);
    // A write failure stops the recording (queue thread); reported once per recording.
    void reportWriteFailure(const std::string &error);
    const AudioFormat &audioFormat() const { return audioFormat_; }

private:
    void recordParams();
    void prepareStart();
    bool realStart();
    bool startCapture(bool timing, double begin, double duration);
    bool startQueue(const char *failureLine);
    void failStart(const std::string &error);
    void processAudioBuffer(const AudioInputBuffer &buffer);
    void processEarlyPart(const AudioInputBuffer &buffer);
    void writeFrom(const AudioInputBuffer &buffer, size_t first);
    // Creates the recording's file exclusively at audioURL; when that name is taken, at the first
    // free "name~N.ext" (audioURL follows). Answers the path, or "" with error set.
    std::string reserveOutputFile(std::string *error);
    bool pastBackgroundLimit() const;
    void writeWindow(const AudioInputBuffer &buffer, double now, size_t writtenEarly);
    void repairUnfinishedOutput();
    void fail(RecorderFailure failure, const std::string &error);
    void end();
    void beginInterruption();
    void endInterruptionWithFlags(bool shouldResume);
    void onBackground();
    void onForeground();
    void onTerminate();
    float realCurrentTime() const;
    float innerPeakPower() const;
    static double now();

    const AudioFormat &audioFormat_;
    std::weak_ptr<RecorderDelegate> delegate_;
    AudioStreamDescription dataFormat_;
    uint32_t frameSize_ = 88200;
    std::unique_ptr<AudioInputQueue> queue_;
    std::unique_ptr<AudioFileWriter> outputFile_;
    AudioEncoder *encoder_ = nullptr; // the open output (queue thread while recording)
    RecordingJournal journal_;
    size_t writtenEarly_ = 0; // frames of the buffer being filled already written (queue thread)
    std::string audioURL_;
    std::string error_;
    std::vector<NotificationCenter::Token> observers_;
    std::optional<AudioSession::Token> interruptionObserver_;
    Timer startDelay_;

    // Main thread only.
    bool waitingToCapture_ = false; // an isApp start in its 1.0 s wait
    bool outputOpen_ = false;       // subStart succeeded and subStop has not run
    bool captureStarted_ = false;   // the queue has been started for this recording

    std::atomic<bool> isRecording_{false};
    std::atomic<bool> isInterruptioned_{false};
    std::atomic<bool> isStoped_{false};
    std::atomic<bool> didEnd_{false};
    std::atomic<bool> didPause_{false};
    std::atomic<bool> isSmart_{false};
    std::atomic<float> smartPeakPower_{0.06f};
    std::atomic<unsigned> autoStopDelay_{2};
    std::atomic<bool> needStop_{false};
    std::atomic<double> autoStopTime_{-1.0};
    std::atomic<float> lastTime_{0};
    std::atomic<float> recordingTime_{0};
    std::atomic<bool> isApp_{false};
    std::atomic<bool> isMix_{false};
    std::atomic<bool> isTiming_{false};
    std::atomic<double> time_{0};
    std::atomic<double> duration_{0};
    std::atomic<double> backgroundTime_{0};
    std::atomic<bool> inBackground_{false};
    std::atomic<bool> enableMetering_{true};
    std::atomic<int64_t> recPtr_{0};
    std::atomic<bool> writeFailureLogged_{false};
    std::atomic<bool> failed_{false};
};
