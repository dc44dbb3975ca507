#pragma once

#include "platform/audio/AudioSession.h"
#include "platform/audio/OutputQueue.h"
#include "platform/media/AudioFileDecoder.h"

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class AudioPlayer;

// What an audio player tells its owner, always on the main thread. Every operation does nothing
// unless overridden.
class AudioPlayerDelegate {
public:
    virtual ~AudioPlayerDelegate() = default;
    // Play reached the end (true) after the last frame had been heard.
    virtual void audioPlayerDidFinishPlaying(AudioPlayer &player, bool successfully);
    // Decoding failed while playing (play has stopped after the audio decoded before it), or
    // the output device went away.
    virtual void audioPlayerDecodeErrorDidOccur(AudioPlayer &player, const std::string &error);
    // An interruption of the audio session paused the player.
    virtual void audioPlayerBeginInterruption(AudioPlayer &player);
    // The interruption ended; flags is 1 when play should resume, else 0.
    virtual void audioPlayerEndInterruption(AudioPlayer &player, unsigned flags);
};

// Plays one media file on the output device: decoding (FFmpeg) runs on the output queue's own
// thread, the position is the one heard (frames played, less the device latency), seeks are
// exact to the frame whether playing or paused, and the rate (0.5 to 2, once rate control is
// enabled) changes the speed with the pitch kept. After the natural end the player stops and
// its position is 0 again. Use it from the main thread.
class AudioPlayer {
public:
    // The player for a file, or null with the reason in error when it cannot be decoded.
    static std::unique_ptr<AudioPlayer> open(const std::string &path, std::string *error = nullptr);
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer &) = delete;
    AudioPlayer &operator=(const AudioPlayer &) = delete;

    void setDelegate(std::weak_ptr<AudioPlayerDelegate> delegate);
    void setEnableRate(bool enabled);
    // Opens the output device and decodes the first audio; false when there is no device.
    bool prepareToPlay();
    bool play();
    void pause();
    // Pauses and lets the output device go; play() goes on from the same position.
    void stop();
    bool isPlaying() const { return playing_; }

    double duration() const { return duration_; }
    double currentTime() const;
    // Moves to the time (within 0 and the duration), exactly to the frame.
    void setCurrentTime(double seconds);
    float rate() const { return rate_; }
    void setRate(float rate);

    // Hears of each block once it has been played: its first channel as samples from -1 to 1,
    // on the output queue's thread (a waveform display copies what it keeps and posts it on).
    using PlayedBlockHandler = std::function<void(const float *samples, int count)>;
    void setPlayedBlockHandler(PlayedBlockHandler handler);

private:
    AudioPlayer() = default;
    void refill(OutputQueue::Buffer *buffer);
    bool fill(OutputQueue::Buffer *buffer);
    // Moves the decoder to frame and queues the first buffers (with the queue reset first).
    void restartAt(int64_t frame);
    void primeBuffers();
    void releaseQueue();
    void reachedEnd(const std::string &error);
    void reportPlayed(const OutputQueue::Buffer &buffer);
    void deviceLost();
    void interrupted(AudioSession::Interruption type, bool shouldResume);

    QObject lifetime_; // posted work and session observers die with the player
    std::weak_ptr<AudioPlayerDelegate> delegate_;
    std::unique_ptr<OutputQueue> queue_;
    // 0.8 s decoded ahead: when a buffer has been heard at twice the rate, the device still has
    // about 0.3 s to play while this player decodes the next one, beyond what the time-stretch
    // holds back and a busy machine's delays.
    OutputQueue::Buffer *buffers_[8] = {};
    AudioSession::Token interruptionToken_ = 0;
    double duration_ = 0;
    float rate_ = 1.0f;
    bool rateEnabled_ = false;
    std::atomic<bool> playing_ = false;
    bool interruptedWhilePlaying_ = false;

    // Shared with the queue's thread.
    mutable std::mutex mutex_;
    AudioFileDecoder decoder_;
    int64_t segmentStart_ = 0;   // the frame at the queue's position 0
    int outstanding_ = 0;        // buffers queued and not yet heard
    bool exhausted_ = false;     // the decoder gave its last frame (or failed)
    std::string decodeError_;
    unsigned generation_ = 0;    // counts restarts, so a stale end report is ignored
    PlayedBlockHandler playedBlockHandler_;
    std::vector<float> playedBlock_;
};
