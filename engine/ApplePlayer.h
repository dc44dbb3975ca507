#pragma once

#include "engine/Player.h"
#include "platform/media/AudioPlayer.h"

#include <memory>

// The player of every format but AMR, on the platform's audio player (soundPlay). A file the
// audio player cannot open is logged and leaves no audio player: the position and length then
// read 0, the rate 1.0, play() only sets playing() and no callback ever comes. error() holds
// the decoder's reason, that the file holds no audio, or that the last play() found no sound
// output (the audio player looks for one again at each play()).
//
// The audio player's reports arrive on the main thread and are passed on to the delegate: the
// end (with its success flag) and a decoding error as playerDidFinishPlaying (playing() stays
// true), and the interruptions (the audio player pauses itself; playing() is unchanged).
class ApplePlayer : public Player, public AudioPlayerDelegate {
public:
    void initWithPath(const std::string &path) override;
    void play() override;
    void pause() override;
    // Stops a playing player; a paused one is left as it is.
    void stop() override;
    double currentTime() override;
    void setCurrentTime(double seconds) override;
    double duration() override;
    float rate() override;
    // Passed to the audio player only.
    void setRate(float rate) override;

    AudioPlayer *soundPlay() const { return soundPlay_.get(); }

    // The length of an opened audio player: its position is put to ten times its length and
    // back to 0, then the length is read again.
    static double realDurationWithAudioPlay(AudioPlayer &player);

private:
    void audioPlayerDidFinishPlaying(AudioPlayer &player, bool successfully) override;
    void audioPlayerDecodeErrorDidOccur(AudioPlayer &player, const std::string &error) override;
    void audioPlayerBeginInterruption(AudioPlayer &player) override;
    void audioPlayerEndInterruption(AudioPlayer &player, unsigned flags) override;

    std::unique_ptr<AudioPlayer> soundPlay_;
};
