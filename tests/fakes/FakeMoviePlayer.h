#pragma once

#include "platform/services/MoviePlayer.h"

// A player that plays nothing, for tests: its state follows the calls, and end() is the end of
// its file. Tests keep the last one made through lastMade().
class FakeMoviePlayer : public MoviePlayer {
public:
    explicit FakeMoviePlayer(std::string path);
    ~FakeMoviePlayer() override;

    // Installs a factory that makes fake players.
    static void install();
    // The most recent fake player still alive, if any.
    static FakeMoviePlayer *lastMade();

    void play() override;
    void pause() override;
    void stop() override;
    State playbackState() const override { return state_; }

    // The file played to its end.
    void end();
    const std::string &path() const { return path_; }
    // A plain widget stands for the picture; setHasVideo() says the file has one.
    QWidget *view() override { return view_.data(); }
    bool hasVideo() const override { return hasVideo_; }
    void setHasVideo(bool hasVideo);

private:
    void setState(State state);

    std::string path_;
    State state_ = State::Stopped;
    bool finished_ = false;
    bool hasVideo_ = false;
    QPointer<QWidget> view_;
};
