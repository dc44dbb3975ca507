#pragma once

#include "engine/PlayerDelegate.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

// The app's one playback interface, made for one file and one playback: the owner makes a new
// player for the next file. ApplePlayer plays every format but AMR, AMRPlayer plays AMR. The
// base stores its fields and does nothing else; the subclasses override what they play with.
//
// Operations are called on the main thread. playing() may be read from any thread.
class Player : public std::enable_shared_from_this<Player> {
public:
    // Makes a player of class T for the file at path.
    template <class T>
    static std::shared_ptr<T> withPath(const std::string &path)
    {
        auto player = std::make_shared<T>();
        player->initWithPath(path);
        return player;
    }

    Player() = default;
    virtual ~Player() = default;
    Player(const Player &) = delete;
    Player &operator=(const Player &) = delete;

    virtual void initWithPath(const std::string &path);
    virtual void start() {}
    virtual void play() {}
    virtual void pause() {}
    virtual void stop() {}

    std::weak_ptr<PlayerDelegate> delegate() const;
    void setDelegate(std::weak_ptr<PlayerDelegate> delegate);
    const std::string &audioPath() const { return audioPath_; }
    void setAudioPath(const std::string &path) { audioPath_ = path; }
    bool playing() const { return playing_; }
    void setPlaying(bool playing) { playing_ = playing; }
    virtual double currentTime() { return currentTime_; }
    virtual void setCurrentTime(double seconds) { currentTime_ = seconds; }
    virtual double duration() { return duration_; }
    virtual float rate() { return rate_; }
    virtual void setRate(float rate) { rate_ = rate; }
    // Why this player cannot play its file, "" while it can: the file did not open, it holds no
    // audio, or the last play() found no sound output. The file's reasons are final; the output
    // is looked for again at each play(). A sentence for the user, who knows the recording by
    // its name: it never holds the file's path.
    const std::string &error() const { return error_; }

    static constexpr const char *kNoAudio = "The recording holds no audio.";
    static constexpr const char *kNoOutput = "No sound output could be opened.";

protected:
    // The file's reason, in the words of the layer that read it; its path becomes "the file".
    void setError(const std::string &error);
    // What play() found: without an output the reason is kNoOutput (unless the file's own reason
    // stands), with one that reason goes.
    void noteOutput(bool found);

private:
    mutable std::mutex delegateMutex_;
    std::weak_ptr<PlayerDelegate> delegate_;
    std::string audioPath_;
    std::atomic<bool> playing_ = false;
    double currentTime_ = 0;
    double duration_ = 0;
    float rate_ = 1.0f;
    std::string error_;
};
