/*
 * Plays a file through the platform's audio player and forwards its reports to this player's
 * delegate. initWithPath opens and prepares the audio player, registers this object as its
 * delegate, and flags a file with no measurable length. The transport methods keep playing() in
 * step with the calls they pass on.
 */
#include "engine/ApplePlayer.h"

#include "platform/core/Log.h"

void ApplePlayer::initWithPath(const std::string &path)
{
    Player::initWithPath(path);
    std::string error;
    soundPlay_ = AudioPlayer::open(path, &error);
    // The screen shows why a file cannot be played (error()); it is not logged as well.
    if (!soundPlay_) {
        setError(error);
        return;
    }
    soundPlay_->setEnableRate(true);
    // The audio player reports to this object for as long as both live.
    if (const auto self = weak_from_this().lock())
        soundPlay_->setDelegate(std::shared_ptr<AudioPlayerDelegate>(self, this));
    soundPlay_->prepareToPlay();
    if (realDurationWithAudioPlay(*soundPlay_) <= 0)
        setError(kNoAudio);
    soundPlay_->setCurrentTime(0);
}

double ApplePlayer::realDurationWithAudioPlay(AudioPlayer &player)
{
    player.setCurrentTime(player.duration() * 10);
    player.setCurrentTime(0);
    return player.duration();
}

void ApplePlayer::play()
{
    if (playing())
        return;
    setPlaying(true);
    // noteOutput receives play()'s result, which records whether a sound output was found.
    if (soundPlay_)
        noteOutput(soundPlay_->play());
}

void ApplePlayer::pause()
{
    if (!playing())
        return;
    setPlaying(false);
    if (soundPlay_)
        soundPlay_->pause();
}

void ApplePlayer::stop()
{
    if (!playing())
        return;
    setPlaying(false);
    if (soundPlay_)
        soundPlay_->stop();
}

double ApplePlayer::currentTime()
{
    return soundPlay_ ? soundPlay_->currentTime() : 0;
}

void ApplePlayer::setCurrentTime(double seconds)
{
    if (soundPlay_)
        soundPlay_->setCurrentTime(seconds);
}

double ApplePlayer::duration()
{
    return soundPlay_ ? soundPlay_->duration() : 0;
}

float ApplePlayer::rate()
{
    return soundPlay_ ? soundPlay_->rate() : 1.0f;
}

void ApplePlayer::setRate(float rate)
{
    if (soundPlay_)
        soundPlay_->setRate(rate);
}

void ApplePlayer::audioPlayerDidFinishPlaying(AudioPlayer &, bool successfully)
{
    if (const auto delegate = this->delegate().lock())
        delegate->playerDidFinishPlaying(this, successfully);
}

void ApplePlayer::audioPlayerDecodeErrorDidOccur(AudioPlayer &, const std::string &error)
{
    // A decoding error is reported as an unsuccessful finish and only then logged.
    if (const auto delegate = this->delegate().lock())
        delegate->playerDidFinishPlaying(this, false);
    Log::write("%@", {error});
}

void ApplePlayer::audioPlayerBeginInterruption(AudioPlayer &)
{
    if (const auto delegate = this->delegate().lock())
        delegate->playerBeginInterruption(this);
}

void ApplePlayer::audioPlayerEndInterruption(AudioPlayer &, unsigned flags)
{
    // Only a flags value of exactly 1 is passed on as 1; every other value becomes 0.
    if (const auto delegate = this->delegate().lock())
        delegate->playerEndInterruption(this, flags == 1 ? 1 : 0);
}
