/*
 * Tracks the newest fake player in a file-level pointer that its destructor clears. play and pause
 * change the state only until end() or stop() finishes playback, which emits the finish signal
 * once.
 */
#include "tests/fakes/FakeMoviePlayer.h"

namespace {

// Holds only the newest player; destroying it leaves this null even while older players live, and
// destroying an older one leaves it alone.
FakeMoviePlayer *last = nullptr;

} // namespace

FakeMoviePlayer::FakeMoviePlayer(std::string path) : path_(std::move(path)), view_(new QWidget)
{
    last = this;
}

FakeMoviePlayer::~FakeMoviePlayer()
{
    // If the widget was deleted elsewhere, the QPointer reads null and deleting null does nothing.
    delete view_.data(); // gone already when the screen holding it went first
    if (last == this)
        last = nullptr;
}

void FakeMoviePlayer::install()
{
    setFactory([](const std::string &path) { return std::make_unique<FakeMoviePlayer>(path); });
}

FakeMoviePlayer *FakeMoviePlayer::lastMade()
{
    return last;
}

void FakeMoviePlayer::play()
{
    if (!finished_)
        setState(State::Playing);
}

void FakeMoviePlayer::pause()
{
    if (!finished_)
        setState(State::Paused);
}

void FakeMoviePlayer::stop()
{
    end();
}

void FakeMoviePlayer::end()
{
    // A second stop or end emits nothing more, so a test sees playbackDidFinish once.
    if (finished_)
        return;
    finished_ = true;
    setState(State::Stopped);
    emit playbackDidFinish();
}

void FakeMoviePlayer::setState(State state)
{
    // Only real changes emit, so two pauses in a row signal once.
    if (state == state_)
        return;
    state_ = state;
    emit playbackStateDidChange();
}

void FakeMoviePlayer::setHasVideo(bool hasVideo)
{
    hasVideo_ = hasVideo;
    emit hasVideoChanged();
}
